#!/usr/bin/env bash
# clang-format (the repository's .clang-format) over every tracked C++ file of src/, tests/, bench/, fuzz/.
#   format.sh           rewrites the files in place
#   format.sh --check   changes nothing; lists the files whose formatting differs and fails if any does
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
mapfile -t files < <(git ls-files -- {src,tests,bench,fuzz}/'*.cpp' {src,tests,bench,fuzz}/'*.hpp')
[ "${#files[@]}" -gt 0 ] || { echo "format: no C++ files found" >&2; exit 1; }
command -v clang-format >/dev/null || { echo "format: clang-format is missing (scripts/deps.sh installs it)" >&2; exit 1; }

if [ "${1:-}" != "--check" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

# Fifty files to a clang-format call (one a call spends most of its time starting it); the files of
# a call that finds a difference are then checked one by one to name them.
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 50 -P "$(nproc)" sh -c 'clang-format --dry-run --Werror "$@" >/dev/null 2>&1 ||
    for f; do clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh | sort)
if [ "${#differ[@]}" -gt 0 ]; then
  echo "format: these files differ from clang-format's output (run scripts/format.sh):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
