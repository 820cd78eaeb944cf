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

mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" sh -c 'clang-format --dry-run --Werror "$1" >/dev/null 2>&1 || echo "$1"' sh | sort)
if [ "${#differ[@]}" -gt 0 ]; then
  echo "format: these files differ from clang-format's output (run scripts/format.sh):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
