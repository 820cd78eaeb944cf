#!/usr/bin/env bash
# Heap allocations per request, run on demand: the service runs with bench/alloc_count.c preloaded
# and answers REQUESTS requests of each case one after the other on one connection, after as many
# to warm it up; the counts of the shim before and after give calls and bytes per request. Cases:
# POST /authdata/GetDataByName for the single-row read and the page of 20 rows of bench/data_api.sh
# (statement cache on), and GET of a 4 KiB static file. SERVICES names the binaries to measure
# side by side (default: the build's, built first).
#   REQUESTS=2000 SERVICES="/tmp/old-service build/equipment-service" bench/allocs.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
REQUESTS=${REQUESTS:-2000}
ROWS=100000

if [ -z "${SERVICES:-}" ]; then
  "$ROOT/scripts/build.sh" equipment-service >/dev/null
  SERVICES=$BUILD_DIR/equipment-service
fi

source "$ROOT/bench/lib.sh"
bench_database bench-allocs
SHIM="$WORK/alloc_count.so"
cc -O2 -shared -fPIC -o "$SHIM" "$ROOT/bench/alloc_count.c"

bench_item_table "$ROWS"
mkdir -p "$SVC_DIR/dist/static"
head -c 3072 /dev/urandom | base64 -w 76 >"$SVC_DIR/dist/static/app.js"

# Sends REQUESTS requests of a case twice, signalling the service after the first run (warm-up)
# and after the second; prints "calls bytes" per request of the second run.
measure() {
  local method=$1 path=$2 body=$3 counts="$WORK/counts"
  rm -f "$counts"
  python3 - "$http_port" "$method" "$path" "$body" "$REQUESTS" "$svc_pid" <<'PY'
import http.client, os, signal, sys, time
port, method, path, body, n, pid = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
conn = http.client.HTTPConnection("127.0.0.1", int(port))
headers = {"token": os.environ["TOKEN"], "Content-Type": "application/json"} if method == "POST" else {}
def run():
    for _ in range(n):
        conn.request(method, path, body=body.encode() if method == "POST" else None, headers=headers)
        answer = conn.getresponse()
        data = answer.read()
        if answer.status != 200 or (method == "POST" and b'"code":200' not in data):
            sys.exit(f"unexpected answer {answer.status}: {data[:200]!r}")
run()
time.sleep(0.3)  # the answer of the last request is out before the service counts
os.kill(pid, signal.SIGUSR1)
run()
time.sleep(0.3)
os.kill(pid, signal.SIGUSR1)
PY
  sleep 0.2
  awk -v n="$REQUESTS" 'NR == 1 {c = $1; b = $2} NR == 2 {printf "%.1f %.0f\n", ($1 - c) / n, ($2 - b) / n}' "$counts"
}

PAGE_BODY='{"name":"benchPage","offset":3,"pagecount":20,"returntype":"map","parammaps":{"cat":"7"}}'
ROW_BODY='{"name":"benchRow","parammaps":{"id":"123"}}'

# The configuration, the port and the token of the bench service, then the service stopped.
read -r first _ <<<"$SERVICES"
cp "$first" "$WORK/equipment-service"
BUILD_DIR=$WORK DB_CONNECT_TIMEOUT=5 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30 \
  bench_start_service -e "s/^CacheApiSql *=.*/CacheApiSql = true/"
kill -TERM "$svc_pid"; wait "$svc_pid" 2>/dev/null || true

printf '%-40s %-6s %12s %14s\n' service case "allocs/req" "bytes/req"
for service in $SERVICES; do
  cp "$service" "$SVC_DIR/measured-service"
  (cd "$SVC_DIR" && ALLOC_COUNT_FILE="$WORK/counts" LD_PRELOAD="$SHIM" exec ./measured-service \
     >"$WORK/service.out" 2>"$WORK/service.err") &
  svc_pid=$!
  for _ in $(seq 1 100); do curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$http_port/" && break; sleep 0.1; done
  for case in row page static; do
    case $case in
      row) read -r calls bytes < <(measure POST /authdata/GetDataByName "$ROW_BODY") ;;
      page) read -r calls bytes < <(measure POST /authdata/GetDataByName "$PAGE_BODY") ;;
      static) read -r calls bytes < <(measure GET /static/app.js "") ;;
    esac
    printf '%-40s %-6s %12s %14s\n' "$service" "$case" "$calls" "$bytes"
  done
  kill -TERM "$svc_pid"; wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
done
