#!/usr/bin/env bash
# Workbook-export benchmark, run on demand: the xlsx answer of POST /authdata/GetDataByName for a
# named statement reading ROWS rows of six columns (curl to /dev/null), side by side with the
# database client reading the same rows. Each figure is the best of REPS runs; the ratio is the
# export's time over the client's. Peak MB is the service's peak RSS after an export of a tenth of
# the rows and after the whole export: equal figures show the export's memory does not grow with
# the rows. BASE_BUILD names another build folder of the service (e.g. of the main branch) whose
# equipment-service runs in the same way in the same run.
#   ROWS=1000000 REPS=3 BASE_BUILD=/path/to/build bench/export.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ROWS=${ROWS:-1000000}
REPS=${REPS:-3}
BASE_BUILD=${BASE_BUILD:-}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-export

EXPORT_SQL=$BENCH_EXPORT_SQL
bench_export_table "$ROWS"

# Seconds of one export; fails unless the answer is a workbook.
export_once() {
  local out
  out=$(curl -s -o "$WORK/answer" -w '%{http_code} %{content_type} %{time_total}' --max-time 300 \
        -H "token: $TOKEN" -H 'Content-Type: application/json' -d "{\"name\":\"$1\",\"returntype\":\"xlsx\"}" \
        "http://127.0.0.1:$http_port/authdata/GetDataByName")
  read -r code type secs <<<"$out"
  if [ "$code" != 200 ] || [ "${type#application/vnd.openxml}" = "$type" ]; then
    echo "unexpected answer $out: $(head -c 300 "$WORK/answer")" >&2
    exit 1
  fi
  echo "$secs"
}
client_once() {
  local t0=$EPOCHREALTIME
  mariadb --no-defaults -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" equipment -e "$EXPORT_SQL" >/dev/null
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.3f", b - a}'
}
best() { tr ' ' '\n' | sort -g | head -1; }
peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status"; }
stop_service() {
  kill -TERM "$svc_pid" 2>/dev/null || true
  wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
}

# One line of the table for the service built in folder $2, labelled $1.
run_binary() {
  local label=$1 dir=$2 tenth_mb svc=() cli=() s c
  BUILD_DIR=$dir bench_start_service
  export_once benchExportTenth >/dev/null
  tenth_mb=$(peak_mb)
  for _ in $(seq 1 "$REPS"); do
    svc+=("$(export_once benchExport)")
    cli+=("$(client_once)")
  done
  s=$(echo "${svc[*]}" | best)
  c=$(echo "${cli[*]}" | best)
  printf '%-8s %8s | %9s %9s %6s | %9s %9s | %9s\n' "$label" "$ROWS" "$s" "$c" \
    "$(awk -v a="$s" -v b="$c" 'BEGIN {printf "%.2f", a / b}')" "$tenth_mb" "$(peak_mb)" \
    "$(awk -v n="$(stat -c %s "$WORK/answer")" 'BEGIN {printf "%.1f", n / 1048576}')"
  stop_service
}

printf '%-8s %8s | %9s %9s %6s | %9s %9s | %9s\n' build rows "export s" "client s" ratio "peak@10%" "peak MB" "xlsx MB"
if [ -n "$BASE_BUILD" ]; then run_binary base "$BASE_BUILD"; fi
run_binary this "$BUILD_DIR"
