#!/usr/bin/env bash
# Replays the seeds (fuzz/corpus/<target>/) and the kept crash inputs (fuzz/crashes/<target>/) of
# every fuzz target through its replay program in BUILD_FUZZ_DIR (fuzz/replay.cpp); fails naming
# each target that crashed or has no program.
#   fuzz/replay.sh BUILD_FUZZ_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin=${1:?usage: $0 BUILD_FUZZ_DIR}

failed=()
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
  t=$(basename "$src" _fuzz.cpp)
  echo "== $t"
  "$bin/${t}_replay" "$ROOT/fuzz/corpus/$t" "$ROOT/fuzz/crashes/$t" || failed+=("$t")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "replay: failed: ${failed[*]}" >&2
  exit 1
fi
