#!/usr/bin/env bash
# Data-API benchmark, run on demand: POST /authdata/GetDataByName against a table of 100 000 rows,
# for a page of 20 rows with its count query and for a single-row read by key, with the statement
# cache on and off, at 64 and 8 connections; side by side, mysqlslap runs the statement sequence
# that the service issues per request with the same concurrency. CACHES names the statement-cache
# settings to run, in order. CPU columns: milliseconds of processor time per answered request, of
# the service and of its database, during the wrk run.
#   DURATION=10 CACHES=true bench/data_api.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DURATION=${DURATION:-10}    # seconds of each wrk run
SLAP_REQUESTS=${SLAP_REQUESTS:-64000}  # statement sequences of each mysqlslap run
ROWS=100000
CACHES=${CACHES:-true false}

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-data-api

sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
sql <<SQL
CREATE TABLE bench_item (
  id INT PRIMARY KEY,
  cat INT NOT NULL,
  name VARCHAR(64) NOT NULL,
  qty INT NOT NULL,
  price DECIMAL(12,2) NOT NULL,
  updated DATETIME NOT NULL,
  KEY idx_cat (cat, id)
);
SET SESSION max_recursive_iterations = 1000000;
INSERT INTO bench_item
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $ROWS)
  SELECT n, n MOD 100, CONCAT('part-', n), n MOD 997, (n MOD 10000) / 100, '2024-01-01 08:00:00' + INTERVAL n MINUTE FROM s;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchPage', 'SELECT id, cat, name, qty, price, updated FROM bench_item WHERE cat = ? ORDER BY id', 'cat', 1),
  ('benchRow', 'SELECT id, cat, name, qty, price, updated FROM bench_item WHERE id = ?', 'id', 1);
ANALYZE TABLE bench_item;
SQL

PAGE_SQL="SELECT id, cat, name, qty, price, updated FROM bench_item WHERE cat = '7' ORDER BY id"
ROW_SQL="SELECT id, cat, name, qty, price, updated FROM bench_item WHERE id = '12345'"
LOOKUP="SELECT sqlstr,params FROM apisql WHERE sqlname = 'NAME' AND ENABLE>0"
PAGE_BODY='{"name":"benchPage","offset":3,"pagecount":20,"returntype":"map","parammaps":{"cat":"7"}}'
ROW_BODY='{"name":"benchRow","parammaps":{"id":"12345"}}'

secret=$(openssl rand -hex 32)
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp "$BUILD_DIR/equipment-service" "$SVC_DIR/"
TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
export TOKEN

cat >"$WORK/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["token"] = os.getenv("TOKEN")
wrk.body = os.getenv("BODY")
LUA

start_service() {
  sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
      -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^CacheApiSql *=.*/CacheApiSql = $1/" \
      -e "s/^NoAuth *=.*/NoAuth = 0/" "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
  (cd "$SVC_DIR" && exec ./equipment-service >"$WORK/service.out" 2>"$WORK/service.err") &
  svc_pid=$!
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$http_port/" && return 0
    sleep 0.1
  done
  echo "the service did not start, see $WORK/service.err" >&2
  exit 1
}

stop_service() {
  kill -TERM "$svc_pid" 2>/dev/null || true
  wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
}

# Processor time of a process so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
TICKS=$(getconf CLK_TCK)
db_pid() { cat "$DB_DIR/mysqld.pid"; }

peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status"; }

# Prints "requests/s p50 p99 service-ms/request database-ms/request" of one wrk run.
run_wrk() {
  local conns=$1 body=$2 out svc0 db0 svc1 db1
  svc0=$(cpu_ticks "$svc_pid"); db0=$(cpu_ticks "$(db_pid)")
  out=$(BODY="$body" wrk -t "$(( conns < 8 ? conns : 8 ))" -c "$conns" -d "${DURATION}s" --latency \
        -s "$WORK/post.lua" "http://127.0.0.1:$http_port/authdata/GetDataByName")
  if grep -q "Non-2xx" <<<"$out"; then echo "wrk saw failed answers:" >&2; echo "$out" >&2; exit 1; fi
  svc1=$(cpu_ticks "$svc_pid"); db1=$(cpu_ticks "$(db_pid)")
  awk -v s="$((svc1 - svc0))" -v d="$((db1 - db0))" -v t="$TICKS" \
    '/requests in/ {n=$1} /Requests\/sec/ {r=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2}
     END {if (n == 0) n = 1; printf "%s %s %s %.3f %.3f\n", r, p50, p99, s * 1000 / t / n, d * 1000 / t / n}' <<<"$out"
}

# Prints the requests/s of mysqlslap running the statement sequence of one request.
run_slap() {
  local conns=$1 seq=$2 n out
  n=$(awk -F';' '{print NF - 1}' <<<"$seq")
  out=$(mysqlslap --no-defaults -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" --create-schema=equipment \
        --no-drop --concurrency="$conns" --iterations=1 --number-of-queries=$(( n * SLAP_REQUESTS )) \
        --delimiter=";" --query="$seq" 2>&1)
  awk -v n="$n" '/Average number of seconds/ {s=$(NF-1)} /Number of clients/ {c=$(NF)} /queries per client/ {q=$(NF)}
       END {if (s > 0) printf "%.0f", c * q / n / s; else print "?"}' <<<"$out"
}

check_answer() {
  local answer
  answer=$(curl -s -H "token: $TOKEN" -H 'Content-Type: application/json' -d "$1" \
           "http://127.0.0.1:$http_port/authdata/GetDataByName")
  if ! grep -q '"code":200' <<<"$answer" || ! grep -q '"list":\[' <<<"$answer"; then
    echo "unexpected answer: $answer" >&2
    exit 1
  fi
}

printf '%-6s %-5s %5s | %10s %9s %9s | %11s %6s | %7s %7s | %7s\n' cache case conns "service/s" p50 p99 \
  "mysqlslap/s" ratio "svc ms" "db ms" "peak MB"
for cache in $CACHES; do
  start_service "$cache"
  for case in page row; do
    if [ "$case" = page ]; then body=$PAGE_BODY; stmt_sql="$PAGE_SQL"; name=benchPage; else body=$ROW_BODY; stmt_sql="$ROW_SQL"; name=benchRow; fi
    check_answer "$body"
    seq=""
    [ "$cache" = false ] && seq+="${LOOKUP/NAME/$name};"
    if [ "$case" = page ]; then seq+="SELECT COUNT(*) as count FROM ($stmt_sql) a;$stmt_sql LIMIT 40,20;"; else seq+="$stmt_sql;"; fi
    seq+="COMMIT;"
    for conns in 64 8; do
      read -r rps p50 p99 svc_ms db_ms < <(run_wrk "$conns" "$body")
      slap=$(run_slap "$conns" "$seq")
      ratio=$(awk -v a="$rps" -v b="$slap" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "?"}')
      printf '%-6s %-5s %5s | %10s %9s %9s | %11s %6s | %7s %7s | %7s\n' "$cache" "$case" "$conns" "$rps" "$p50" "$p99" \
        "$slap" "$ratio" "$svc_ms" "$db_ms" "$(peak_mb)"
    done
  done
  stop_service
done
