#!/usr/bin/env bash
# An export past the sheet's row limit, run on demand: the xlsx answer of POST /authdata/GetDataByName
# for a named statement of ROWS rows (default 2 000 000, more than the 1 048 575 a sheet holds below
# its header), which is answered as a failure, beside the database client reading the same rows.
# Each figure is the best of REPS runs: the seconds of the answer, and the MB the database server
# sent meanwhile (its Bytes_sent); the ratios are the export's over the client's. BASE_BUILD names
# another build folder of the service (e.g. of the main branch) run in the same way in the same run.
#   ROWS=2000000 REPS=3 BASE_BUILD=/path/to/build bench/export_limit.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ROWS=${ROWS:-2000000}
REPS=${REPS:-3}
BASE_BUILD=${BASE_BUILD:-}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=60 DB_WRITE_TIMEOUT=60

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-export-limit
bench_export_table "$ROWS"

bytes_sent() {
  mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot -N -e "SHOW GLOBAL STATUS LIKE 'Bytes_sent'" |
    awk '{print $2}'
}
# "seconds MB" of one export; fails unless the answer names the sheet's limit.
export_once() {
  local before out secs
  before=$(bytes_sent)
  out=$(curl -s -o "$WORK/answer" -w '%{http_code} %{time_total}' --max-time 600 \
        -H "token: $TOKEN" -H 'Content-Type: application/json' -d '{"name":"benchExport","returntype":"xlsx"}' \
        "http://127.0.0.1:$http_port/authdata/GetDataByName")
  read -r code secs <<<"$out"
  if [ "$code" != 200 ] || ! grep -q 'rows a sheet holds' "$WORK/answer"; then
    echo "unexpected answer $out: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
  awk -v s="$secs" -v a="$before" -v b="$(bytes_sent)" 'BEGIN {printf "%s %.1f", s, (b - a) / 1048576}'
}
client_once() {
  local before t0=$EPOCHREALTIME
  before=$(bytes_sent)
  mariadb --no-defaults -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" equipment -e "$BENCH_EXPORT_SQL" >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" -v x="$before" -v y="$(bytes_sent)" \
    'BEGIN {printf "%.3f %.1f", b - a, (y - x) / 1048576}'
}
# The best "seconds MB" pair of the lines on standard input, by seconds.
best() { sort -g | head -1; }

# One line of the table for the service built in folder $2, labelled $1.
run_binary() {
  local label=$1 dir=$2 svc="" cli="" s smb c cmb
  BUILD_DIR=$dir bench_start_service
  for _ in $(seq 1 "$REPS"); do
    svc+="$(export_once)"$'\n'
    cli+="$(client_once)"$'\n'
  done
  read -r s smb <<<"$(printf '%s' "$svc" | best)"
  read -r c cmb <<<"$(printf '%s' "$cli" | best)"
  printf '%-6s %8s | %9s %9s %6s | %9s %9s %6s\n' "$label" "$ROWS" "$s" "$c" \
    "$(awk -v a="$s" -v b="$c" 'BEGIN {printf "%.2f", a / b}')" "$smb" "$cmb" \
    "$(awk -v a="$smb" -v b="$cmb" 'BEGIN {printf "%.2f", a / b}')"
  kill -TERM "$svc_pid" 2>/dev/null || true
  wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
}

printf '%-6s %8s | %9s %9s %6s | %9s %9s %6s\n' build rows "export s" "client s" ratio "export MB" "client MB" ratio
if [ -n "$BASE_BUILD" ]; then run_binary base "$BASE_BUILD"; fi
run_binary this "$BUILD_DIR"
