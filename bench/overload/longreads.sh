#!/usr/bin/env bash
# Overload row "longreads", run on demand: six reads at once of a statement that sleeps 12 s,
# through GetDataByName with a 3 s request deadline, against a fresh service and private
# database. Prints the answers' statuses and slowest seconds, and how many of the statements the
# server still runs (SHOW PROCESSLIST) half a second after the last answer; fails unless that is 0.
#   DEADLINE=3 bench/overload/longreads.sh     (SERVICE_BIN=path runs another executable, e.g. of main)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DEADLINE=${DEADLINE:-3}  # [database] RequestTimeout, seconds
READS=${READS:-6}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"
bench_database bench-overload-longreads
sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
sql -e "INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES ('benchLongRead', 'SELECT SLEEP(12) AS slept', '', 1)"

bench_start_service -e "/^\[database\]/a RequestTimeout = $DEADLINE"
readers=()
for i in $(seq 1 "$READS"); do
  curl -s -o "$WORK/answer.$i" -w '%{http_code} %{time_total}\n' --max-time 30 -H "token: $TOKEN" \
    -H 'Content-Type: application/json' -d '{"name":"benchLongRead"}' \
    "http://127.0.0.1:$http_port/authdata/GetDataByName" >"$WORK/took.$i" &
  readers+=($!)
done
wait "${readers[@]}"
sleep 0.5
running=$(sql -N -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'SELECT SLEEP(12)%'")
cat "$WORK"/took.* | awk '{n[$1]++; if ($2 > m) m = $2} END {for (s in n) printf "status %s: %d answers\n", s, n[s]; printf "slowest answer: %.2f s (deadline %s s)\n", m, '"$DEADLINE"'}'
echo "answer: $(head -c 120 "$WORK/answer.1")"
echo "still running on the server 0.5 s after the answers: $running of $READS (target 0)"
[ "$running" = 0 ]
