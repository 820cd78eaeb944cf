#!/usr/bin/env bash
# Overload and slow peers, run on demand: each row is a script bench/overload/<row>.sh that starts
# a fresh service on a private database, loads it, prints its figures and one PASS or FAIL line
# per target, and fails when a target failed. Rows run one after the other.
#   bench/overload.sh [ROW...]     (default: every bench/overload/*.sh, by name)
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}

"$ROOT/scripts/deps.sh" >/dev/null
"$ROOT/scripts/build.sh" equipment-service >/dev/null || exit 1

rows=("$@")
if [ ${#rows[@]} -eq 0 ]; then
  for script in "$ROOT"/bench/overload/*.sh; do rows+=("$(basename "$script" .sh)"); done
fi
failed=()
for row in "${rows[@]}"; do
  script="$ROOT/bench/overload/$row.sh"
  if [ ! -f "$script" ]; then
    echo "no row $row (bench/overload/$row.sh)" >&2
    failed+=("$row")
    continue
  fi
  echo "== $row"
  bash "$script" || failed+=("$row")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed rows: ${failed[*]}"
  exit 1
fi
echo "all rows passed"
