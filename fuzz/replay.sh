#!/usr/bin/env bash
# Replays the seeds (fuzz/corpus/<target>/) and the kept crash inputs (fuzz/crashes/<target>/) of
# every fuzz target through the replay program in BUILD_FUZZ_DIR (fuzz/replay.cpp). When a target
# fails, its inputs are replayed again one by one to name those that fail alone; the script fails.
#   fuzz/replay.sh BUILD_FUZZ_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin=${1:?usage: $0 BUILD_FUZZ_DIR}

program="$bin/fuzz_replay"
[ -x "$program" ] || { echo "replay: no program $program" >&2; exit 1; }
status=0
for src in "$ROOT"/fuzz/*_fuzz.cpp; do
  t=$(basename "$src" _fuzz.cpp)
  folders=("$ROOT/fuzz/corpus/$t" "$ROOT/fuzz/crashes/$t")
  echo "== $t"
  "$program" "$t" "${folders[@]}" 2>&1 && continue
  status=1
  failing=()
  mapfile -t inputs < <(find "${folders[@]}" -type f 2>/dev/null | sort)
  for f in "${inputs[@]}"; do
    "$program" "$t" "$f" >/dev/null 2>&1 || failing+=("${f#"$ROOT"/}")
  done
  if [ "${#failing[@]}" -gt 0 ]; then
    echo "replay: $t fails on ${failing[*]}" >&2
  else
    echo "replay: $t fails only on its inputs together, on none alone" >&2
  fi
done
exit $status
