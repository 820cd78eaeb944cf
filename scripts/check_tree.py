#!/usr/bin/env python3
"""Checks that every file of src/ says where it lives and keeps no hidden process-wide state.

- A file declares no namespace but its folder's (src/data_api/xlsxread/x.cpp: data_api::xlsxread),
  besides anonymous namespaces, a nested `detail`, namespace aliases and blocks that only
  declare classes ahead of their definition.
- No `extern` variable, no detached thread.
- No mutable variable of namespace scope, no mutable static data member and no mutable
  function-local static, but those of ALLOWED below, each with its reason.

Prints each finding as path:line: text and exits 1 when there is any.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")

# (file below src/, variable name): why it may stay.
ALLOWED = {
    ("console/console.cpp", "out"): "the console's standard output writer, never destroyed: lines may be written as the process ends",
    ("console/console.cpp", "err"): "the same for standard error",
    ("console/console.cpp", "batch_depth"): "per thread: the depth of the calling thread's open line batch",
    ("console/console.cpp", "batched"): "per thread: the lines of the calling thread's open batch",
    ("console/console.cpp", "cache"): "the formatted second of the console's line prefix, shared by every writer",
    ("middleware/access_logger.cpp", "cache"): "the formatted second of the access log's time, shared by every request",
    ("service/process.cpp", "environ"): "the C library's environment of the process",
    ("logging/log.cpp", "sink"): "the log file's sink, never destroyed: log lines may be written as the process ends",
    ("logging/log.cpp", "lines"): "the log file's line queue, never destroyed, as the sink",
    ("logging/log.cpp", "at_exit"): "the one registration of the exit hook that flushes the log",
    ("logging/setup.cpp", "task"): "the log file's reopening task, never destroyed, as the sink it serves",
    ("db_driver/library.cpp", "once"): "the client library's process-wide initialisation runs once",
    ("curl/transfer.cpp", "once"): "libcurl's process-wide initialisation runs once",
    ("store/thumbnail.cpp", "once"): "the picture library's process-wide initialisation runs once",
    ("store/glib_log.cpp", "once"): "the picture library takes its log writer once in a process",
    ("json/time.cpp", "offsets"): "per thread: the last time-zone offsets looked up",
    ("json/time.cpp", "read_in"): "the zone database's location, read from the environment once",
    ("json/writer.cpp", "kept_"): "per thread: the text buffer a writer lends and takes back",
    ("json/writer.cpp", "kept_in_use_"): "per thread: whether that buffer is lent",
    ("auth/token/token.cpp", "sha256"): "per thread: a reusable MAC context",
    ("auth/token/token.cpp", "sha384"): "per thread: a reusable MAC context",
    ("auth/token/token.cpp", "sha512"): "per thread: a reusable MAC context",
    ("http/server.cpp", "current_loop"): "per thread: the I/O loop the calling thread runs",
    ("http/file_cache.cpp", "kept_bytes"): "the bytes all file caches hold, bounded process-wide",
    ("db_driver/deadline.cpp", "current"): "per thread: the deadline of the request the thread serves",
    ("db_driver/result_memory.cpp", "current"): "per thread: the result meter of the request the thread serves",
}
ALLOWED_DETACH = {
    "console/line_queue.cpp": "a writer stuck in a write that never returns is left behind at exit, not joined",
}


def strip(text):
    """Comments, string and character literals blanked, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text[i:j].count("\n"))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


IDENT = re.compile(r"[A-Za-z_]\w*")
FUNC_TAIL = re.compile(r"\)\s*(const|noexcept(\([^)]*\))?|override|final|mutable|&|&&|->\s*[\w:<>,\s\*&]+|\s)*$")


def declared_name(stmt):
    s = re.split(r"[={(]", stmt, maxsplit=1)[0]
    s = re.sub(r"\[[^\]]*\]\s*$", "", s.strip())
    names = IDENT.findall(s)
    return names[-1] if names else ""


def is_mutable_variable(stmt, scope):
    s = " ".join(stmt.split())
    if not s:
        return False
    head = s.split(" ", 1)[0]
    if re.search(r"\boperator\b|=\s*(default|delete)$", s):
        return False
    if head in ("using", "typedef", "template", "static_assert", "friend", "namespace", "return", "class", "struct",
                "union", "enum", "public:", "private:", "protected:", "extern"):
        return False
    if scope == "code":
        if not re.match(r"(static\s+(thread_local\s+)?|thread_local\s+)", s):
            return False
    elif scope == "class":
        if not re.match(r"(inline\s+)?(static\s+|thread_local\s+)", s):
            return False
    if re.search(r"\b(constexpr|constinit|consteval)\b", s):
        return False
    decl = re.split(r"[={]", s, maxsplit=1)[0]
    if "(" in decl:  # a function, or a variable made with parentheses (not told apart here)
        return "(" in decl and scope == "code" and not re.search(r"\w\s*\(\s*([\w:<>]+\s*[\*&]*\s+\w+|\))", decl)
    if re.search(r"(^|[\s<,(])const\b(?![^<]*>)", decl) and not re.search(r"\*\s*$", decl.split("const")[0]):
        return False
    if re.search(r"\bconst\s+\w+$", decl) or re.search(r"\*\s*const\s+\w+$", decl):
        return False
    return True


def scan(path, rel, findings):
    text = strip(open(path, encoding="utf-8").read())
    folder = os.path.dirname(rel)
    want = folder.replace("/", "::")
    # stack of scopes: ("ns", name, forward_only_flag) | ("class",) | ("code",) | ("init",)
    stack = [["ns", "", True]]
    stmt_start = 0
    i, n = 0, len(text)
    pending_ns = None

    def line_of(pos):
        return text.count("\n", 0, pos) + 1

    def scope_kind():
        for s in reversed(stack):
            if s[0] in ("ns", "class", "code"):
                return "class" if s[0] == "class" else ("code" if s[0] == "code" else "ns")
        return "ns"

    while i < n:
        c = text[i]
        if c == "#" and (i == 0 or text[i - 1] == "\n"):
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0 or text[j - 1] != "\\":
                    break
                j += 1
            i = n if j < 0 else j
            stmt_start = i
            continue
        if c == "{":
            before = text[stmt_start:i]
            b = " ".join(before.split())
            top = stack[-1][0]
            m = re.fullmatch(r"(inline\s+)?namespace\s*([\w:]*)\s*", b)
            if top == "init":
                stack.append(["init"])
            elif m:
                name = m.group(2)
                ns_path = name
                outer = [s[1] for s in stack if s[0] == "ns" and s[1]]
                full = "::".join(outer + [name]) if name else ""
                stack.append(["ns", name, True, line_of(i), full])
                stmt_start = i + 1
            elif re.search(r'extern\s+""\s*$', b):
                stack.append(["ns", "", True, line_of(i), ""])
                stmt_start = i + 1
            elif top in ("ns", "class") and re.search(r"\b(class|struct|union|enum)\b", b) and not re.search(r"[=(]", b.split(":")[0] if "enum" not in b else ""):
                stack.append(["class"])
                stmt_start = i + 1
            elif top in ("ns", "class") and (FUNC_TAIL.search(b) or b.endswith(")") or re.search(r"\)\s*(requires|:)", b)):
                for s in stack:
                    if s[0] == "ns":
                        s[2] = False
                stack.append(["code"])
                stmt_start = i + 1
            elif top == "code":
                stack.append(["code"])
                stmt_start = i + 1
            else:
                stack.append(["init"])
            i += 1
            continue
        if c == "}":
            s = stack.pop() if len(stack) > 1 else stack[0]
            if s[0] == "ns" and s[1]:
                check_namespace(rel, want, s, findings)
            if s[0] == "init":
                i += 1
                continue
            stmt_start = i + 1
            i += 1
            continue
        if c == ";" and stack[-1][0] != "init":
            stmt = text[stmt_start:i]
            kind = scope_kind()
            s = " ".join(stmt.split())
            if kind == "ns" and s and not re.fullmatch(r"(class|struct|union|enum( class)?)\s+\w+(\s*:\s*[\w:]+)?", s):
                for sc in stack:
                    if sc[0] == "ns":
                        sc[2] = False
            name = declared_name(s)
            if re.match(r"extern\s+(?!\"\"|const\b)", s) and "(" not in s and (rel, name) not in ALLOWED:
                findings.append(f"src/{rel}:{line_of(stmt_start + len(stmt) - len(stmt.lstrip()))}: extern variable: {s}")
            elif is_mutable_variable(stmt, kind) and not (kind == "ns" and "(" in re.split(r"[={]", s, maxsplit=1)[0]):
                if (rel, name) not in ALLOWED:
                    what = {"ns": "namespace-scope variable", "class": "static data member", "code": "function-local static"}[kind]
                    findings.append(f"src/{rel}:{line_of(stmt_start + len(stmt) - len(stmt.lstrip()))}: {what} '{name}': {s}")
            stmt_start = i + 1
        i += 1
    for m in re.finditer(r"\.\s*detach\s*\(\s*\)", text):
        if rel not in ALLOWED_DETACH:
            findings.append(f"src/{rel}:{line_of(m.start())}: detached thread")


def check_namespace(rel, want, s, findings):
    name, forward_only, line, full = s[1], s[2], s[3], s[4]
    if forward_only:
        return
    if full in (want, want + "::detail"):
        return
    # the enclosing parts of a nested declaration are checked when the whole path closes
    if want.startswith(full + "::"):
        return
    findings.append(f"src/{rel}:{line}: namespace {full} in a file of src/{os.path.dirname(rel)} (want {want or 'none'})")


def main():
    findings = []
    for dirpath, _, files in os.walk(SRC):
        for f in sorted(files):
            if f.endswith((".cpp", ".hpp")):
                path = os.path.join(dirpath, f)
                scan(path, os.path.relpath(path, SRC), findings)
    for f in sorted(findings):
        print(f)
    if findings:
        print(f"check_tree: {len(findings)} finding(s); see scripts/check_tree.py", file=sys.stderr)
        return 1
    return 0


sys.exit(main())
