#!/usr/bin/env bash
# clang-tidy 14 (the repository's .clang-tidy) over the sources of src/ and the headers they
# include, on the compile database of BUILD_DIR (default build/; built first when it has none),
# JOBS files at once (default: the number of cores). Prints each finding once and fails on any;
# every clang-tidy message is kept in BUILD_DIR/tidy.log.
#   tidy.sh [REGEX]   only the files of src/ whose path matches
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
TIDY=${TIDY:-clang-tidy-14}
command -v "$TIDY" >/dev/null || { echo "tidy: $TIDY is missing" >&2; exit 2; }
[ -f "$BUILD_DIR/compile_commands.json" ] || BUILD_DIR="$BUILD_DIR" "$ROOT/scripts/build.sh"

# Files clang 14 cannot read go here, each with its reason, and are left unchecked. None is now:
# std::source_location, which libstdc++ 12 gives clang only with a newer builtin, comes from the
# stand-in included below.
skip=()

cd "$ROOT"
mapfile -t files < <(git ls-files -- 'src/*.cpp' | grep -E -- "${1:-.}" | grep -vxF -f <(printf '%s\n' "${skip[@]}" ""))
[ "${#files[@]}" -gt 0 ] || { echo "tidy: no files" >&2; exit 2; }

log="$BUILD_DIR/tidy.log"
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "${JOBS:-$(nproc)}" "$TIDY" -p "$BUILD_DIR" --quiet \
    --extra-arg=-include"$ROOT/scripts/tidy/source_location.hpp" >"$log" 2>&1 || status=$?

# A header's finding is reported by every file that includes it, under its layer's link in the
# build tree (layers/<layer>/<folder>/ is src/<folder>/): each is listed once, by its src/ path.
findings=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$log" |
  sed -e "s|^$BUILD_DIR/layers/[^/]*/|src/|" -e "s|^$ROOT/||" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(wc -l <<<"$findings") finding(s) in ${#files[@]} files; the full messages are in $log" >&2
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "tidy: clang-tidy failed (exit $status) without a finding; see $log" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files, no findings"
