#!/usr/bin/env python3
"""Runs the examples of README.md against a demo installation of their own and compares the answers.

How an example reads in README.md: an indented code block whose first line is a command. A command
starts at the block's left edge with `curl`, `echo`, `file` or `NAME=` and goes on over lines that
end in `\\` or while a quote is open; the lines after it, up to the next command, are its answer as
shown (none: it prints nothing). Wrapped answer lines are joined without a break. In an answer, `…`
stands for any text, and a token, a date or an inserted row's id (the number under `LastInsertId`)
for any of its kind; every other id is compared as shown. Blocks that start otherwise
(`./scripts/run.sh`, `sudo …`) are set-up and not run.

The commands run in order, with bash, in a stand-in of the repository root (its entries linked, and
run/mariadb/admin.password of this installation), with PASSWORD and TOKEN as they set them, against
a private database loaded with the demo installation (scripts/db.sh demo) and the service on a free
port in place of 8080, with NoAuth = 1 (the standards grids) and the serial reader on a
pseudo-terminal that answers as a beacon reader does. A command that fails or answers otherwise fails
the check with both texts. Both processes are stopped at the end.
"""
import os
import pty
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build")
WORK = os.path.join(BUILD, "readme-check")
DB_SH = os.path.join(ROOT, "scripts", "db.sh")
COMMAND = re.compile(r"(curl|echo|file)\s|[A-Z_]+=")
# The loose forms of a shown answer: an elision, a token, a date and an inserted row's id.
DATE = r"\d{4}-\d\d(?:-\d\d(?:[T ]\d\d:\d\d:\d\d(?:Z|[+-]\d\d:\d\d)?)?)?"
LOOSE = re.compile(r'…|eyJ[\w.-]*|(?<!\d)%s(?!\d)|"LastInsertId":\d+' % DATE)
# What the fake beacon reader hears for each tag: (beacon, signal strength) pairs.
HEARD = {7: [(1, 90)], 8: [(1, 60)]}
REQUEST = b"\x55\xaa\x06\x01\x03\x01"  # then the tag's three bytes and a sum


def blocks(lines):
    """The README's indented code blocks, each a list of lines without the indentation."""
    block, after_blank = [], True
    for line in lines + [""]:
        if line.startswith("    ") and (block or after_blank):
            block.append(line[4:])
        elif block:
            yield block
            block = []
        after_blank = not line.strip()


def examples(block):
    """(command, shown answer) pairs of one block."""
    pairs, i = [], 0
    while i < len(block):
        command = block[i]
        while not complete(command) and i + 1 < len(block):
            i += 1
            command += "\n" + block[i]
        i += 1
        shown = []
        while i < len(block) and not COMMAND.match(block[i]):
            shown.append(block[i])
            i += 1
        pairs.append((command, "".join(shown)))
    return pairs


def complete(command):
    if command.endswith("\\"):
        return False
    try:
        shlex.split(command, comments=True)
        return True
    except ValueError:  # an open quote
        return False


def loose(form):
    if form == "…":
        return ".*?"
    if form.startswith("eyJ"):
        return r"eyJ[\w.-]*"
    if form.startswith('"'):  # an inserted row's id: the key kept, the number loose
        return re.escape(form.rsplit(":", 1)[0]) + r":\d+"
    return DATE


def pattern(shown):
    parts, at = [], 0
    for m in LOOSE.finditer(shown):
        parts += [re.escape(shown[at:m.start()]), loose(m.group())]
        at = m.end()
    parts.append(re.escape(shown[at:]))
    return re.compile("".join(parts), re.S)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def db(*args):
    return subprocess.run([DB_SH, *args], check=True, capture_output=True, text=True).stdout.strip()


class BeaconReader(threading.Thread):
    """Answers each request frame on the pseudo-terminal with a reply frame of HEARD."""

    def __init__(self):
        super().__init__(daemon=True)
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)
        self.stopped = threading.Event()

    def run(self):
        pending = b""
        while not self.stopped.is_set():
            if select.select([self.master], [], [], 0.1)[0]:
                pending += os.read(self.master, 64)
            while True:
                start = pending.find(REQUEST)
                if start < 0 or len(pending) < start + 10:
                    pending = pending[start:] if start >= 0 else pending[-5:]
                    break
                tag = int.from_bytes(pending[start + 6:start + 9], "little")
                pending = pending[start + 10:]
                pairs = HEARD.get(tag, [])
                frame = bytes([0x55, 0xAA, 5 + 2 * len(pairs), 0xB3, 0xB4]) + tag.to_bytes(3, "little")
                os.write(self.master, frame + bytes(b for pair in pairs for b in pair) + b"\xee")

    def stop(self):
        self.stopped.set()
        if self.is_alive():
            self.join()
        os.close(self.master)
        os.close(self.slave)


def configuration(http_port, serial_path):
    text = open(os.path.join(ROOT, "conf", "app.ini.template"), encoding="utf-8").read()
    text = text.replace("@DB_PORT@", open(os.path.join(WORK, "db", "port")).read().strip())
    text = text.replace("@DB_PASSWORD@", open(os.path.join(WORK, "db", "app.password")).read().strip())
    text = text.replace("@JWT_SECRET@", os.urandom(32).hex())
    for key, value in (("HttpPort", http_port), ("NoAuth", 1), ("PortName", serial_path)):
        text = re.sub(r"(?m)^%s *=.*$" % key, "%s = %s" % (key, value), text)
    return text


def start_service(http_port, serial_path):
    svc = os.path.join(WORK, "svc")
    for folder in ("conf", "uploads/file", "uploads/images", "uploads/thumbnail"):
        os.makedirs(os.path.join(svc, folder))
    with open(os.path.join(svc, "conf", "app.ini"), "w", encoding="utf-8") as f:
        f.write(configuration(http_port, serial_path))
    shutil.copy2(os.path.join(BUILD, "equipment-service"), svc)
    with open(os.path.join(WORK, "service.log"), "wb") as log:
        service = subprocess.Popen(["./equipment-service"], cwd=svc, stdout=log, stderr=log)
    for _ in range(100):
        try:
            urllib.request.urlopen("http://127.0.0.1:%d/" % http_port, timeout=2)
            break
        except urllib.error.HTTPError:
            break
        except OSError:
            if service.poll() is not None:
                break
            time.sleep(0.1)
    return service


def stand_in_root():
    """A folder that reads as the repository root, with this installation's admin password."""
    here = os.path.join(WORK, "root")
    os.makedirs(os.path.join(here, "run", "mariadb"))
    for name in os.listdir(ROOT):
        if name not in ("run", ".git") and not name.startswith("build"):
            os.symlink(os.path.join(ROOT, name), os.path.join(here, name))
    shutil.copy(os.path.join(WORK, "db", "admin.password"), os.path.join(here, "run", "mariadb"))
    return here


def run(command, env, cwd, http_port):
    command = command.replace("localhost:8080", "localhost:%d" % http_port)
    assigned = re.match(r"([A-Z_]+)=", command)
    if assigned:
        command += '\nprintf %s "$' + assigned.group(1) + '"'
    done = subprocess.run(["bash", "-c", command], cwd=cwd, env=env, capture_output=True, timeout=60)
    out = done.stdout.decode("utf-8", "replace")
    if assigned:
        env[assigned.group(1)] = out
        out = ""
    return done.returncode, out, done.stderr.decode("utf-8", "replace")


def check(readme_lines, http_port, cwd):
    env = dict(os.environ)
    failed = ran = 0
    for block in blocks(readme_lines):
        if not COMMAND.match(block[0]):
            print("readme: not run (set-up): " + block[0])
            continue
        for command, shown in examples(block):
            ran += 1
            rc, out, err = run(command, env, cwd, http_port)
            answer = out.replace("\n", "")
            if rc == 0 and pattern(shown).fullmatch(answer):
                continue
            failed += 1
            print("readme: FAILED\n%s\n--- the README shows:\n%s\n--- it answered (exit %d):\n%s%s\n"
                  % (command, shown, rc, answer, "\n" + err if err else ""))
    print("readme: %d of %d examples answered as shown" % (ran - failed, ran))
    return failed == 0


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    db_dir = os.path.join(WORK, "db")
    if os.path.isdir(db_dir):
        db("stop", db_dir)
    shutil.rmtree(WORK, ignore_errors=True)
    reader = BeaconReader()
    service = None
    try:
        db("start", db_dir)
        db("demo", db_dir)
        http_port = free_port()
        reader.start()
        service = start_service(http_port, reader.path)
        readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read().split("\n")
        ok = check(readme, http_port, stand_in_root())
    finally:
        if service:
            service.terminate()
            try:
                service.wait(10)
            except subprocess.TimeoutExpired:
                service.kill()
                service.wait()
        db("stop", db_dir)
        reader.stop()
    if not ok:
        print("readme: the service's output is in " + os.path.join(WORK, "service.log"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
