#!/usr/bin/env bash
# Dashboard-report benchmark, run on demand: the home-page reports requested as the front end does
# (each home-page report name in turn) through POST /authdata/GetReportform by 16 connections, on
# 50 pastures and 20 000 equipment rows; side by side, mysqlslap runs the same report statements,
# with the arguments the service binds, at the same concurrency.
#   DURATION=10 bench/reports.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DURATION=${DURATION:-10}              # seconds of the wrk run
SLAP_ROUNDS=${SLAP_ROUNDS:-4000}      # rounds of all home-page statements in the mysqlslap run
CONNS=16
PASTURES=50
EQUIPMENT=20000

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-reports

sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
# The demo rows replaced by the bench fixture: pastures 牧场01 to 牧场50 beside the group row (their
# ids from 101, clear of the group's 18), equipment spread over them, and a year of monthly costs of
# every kind for each.
sql <<SQL
DELETE FROM pasture WHERE name <> 'Loravin';
DELETE FROM equipment_demo;
DELETE FROM report_fee_demo;
SET SESSION max_recursive_iterations = 1000000;
INSERT INTO pasture (id, name, sort, longitude, latitude, cows)
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $PASTURES)
  SELECT n + 100, CONCAT('牧场', LPAD(n, 2, '0')), n, 110 + n / 10, 35 + n / 20, 1000 + n * 37 FROM s;
INSERT INTO equipment_demo (id, code, name, pasture, department, model, status, purchase_date, price)
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $EQUIPMENT)
  SELECT n, CONCAT('B-', LPAD(n, 6, '0')), CONCAT('设备类', n MOD 40), CONCAT('牧场', LPAD(n MOD $PASTURES + 1, 2, '0')),
         CONCAT('部门', n MOD 8), 'M', ELT(n MOD 10 + 1, '在用', '在用', '在用', '在用', '在用', '在用', '闲置', '报废', '封存', '维修中'),
         '2020-01-01' + INTERVAL n MOD 1500 DAY, 1000 + n MOD 9000 FROM s;
INSERT INTO report_fee_demo (id, pasture, department, kind, eq_id, day, amount, budget)
  WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < $PASTURES * 12 * 5 - 1)
  SELECT n + 1, CONCAT('牧场', LPAD(n DIV 60 + 1, 2, '0')), CONCAT('部门', n MOD 8),
         ELT(n MOD 5 + 1, '维修', '保养', '电', '水', '柴油'), n MOD $EQUIPMENT + 1,
         DATE_FORMAT(CURDATE() - INTERVAL (n DIV 5) MOD 12 MONTH, '%Y-%m-01'), 100 + n MOD 900, 800 FROM s;
ANALYZE TABLE pasture, equipment_demo, report_fee_demo;
SQL

PASTURE="牧场07"
NAMES=${NAMES:-"homepageFeeWX homepageFeeElec homepageFeeWater homepageFeeDiesel homepageEqRunstatueListEqclass
       homepageEqRunstatueListPasture homepageEqstatus homepagePastureInfor"}

secret=$(openssl rand -hex 32)
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp "$BUILD_DIR/equipment-service" "$SVC_DIR/"
TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
export TOKEN

# One body per home-page report, taken in turn.
{
  echo 'local bodies = {'
  for n in $NAMES; do
    echo "  '{\"name\":\"$n\",\"parammaps\":{\"pastureName\":\"$PASTURE\",\"type\":\"1\"}}',"
  done
  cat <<'LUA'
}
local i = 0
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["token"] = os.getenv("TOKEN")
request = function()
  i = i % #bodies + 1
  return wrk.format(nil, nil, nil, bodies[i])
end
LUA
} >"$WORK/reports.lua"

sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
    -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^NoAuth *=.*/NoAuth = 0/" \
    "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
(cd "$SVC_DIR" && exec ./equipment-service >"$WORK/service.out" 2>"$WORK/service.err") &
svc_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$http_port/" && break
  sleep 0.1
done

# Every report answers a report object; no failure was logged.
for n in $NAMES; do
  answer=$(curl -s --max-time 10 -H "token: $TOKEN" -H 'Content-Type: application/json' \
           -d "{\"name\":\"$n\",\"parammaps\":{\"pastureName\":\"$PASTURE\",\"type\":\"1\"}}" \
           "http://127.0.0.1:$http_port/authdata/GetReportform")
  if ! grep -q '"message":"ok"' <<<"$answer"; then echo "unexpected answer of $n: $answer" >&2; exit 1; fi
done

# The statements as the service runs them: each report's text with its arguments in place.
seq=""
for n in $NAMES; do
  stmt=$(sql -N -B -r -e "SELECT sqlstr FROM apisql WHERE sqlname = '$n' AND enable > 0")
  while [[ "$stmt" == *"?"* ]]; do stmt=${stmt/\?/\'$PASTURE\'}; done
  seq+="$stmt;"
done

out=$(wrk -t 8 -c "$CONNS" -d "${DURATION}s" --latency -s "$WORK/reports.lua" \
      "http://127.0.0.1:$http_port/authdata/GetReportform")
if grep -q "Non-2xx" <<<"$out"; then echo "wrk saw failed answers:" >&2; echo "$out" >&2; exit 1; fi
read -r rps p50 p99 < <(awk '/Requests\/sec/ {r=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2} END {print r, p50, p99}' <<<"$out")

n=$(wc -w <<<"$NAMES")
# The statements and their arguments hold UTF-8 texts: each mysqlslap client says so first.
slap_out=$(mysqlslap --no-defaults --init-command="SET NAMES utf8mb4" -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" --create-schema=equipment \
           --no-drop --concurrency="$CONNS" --iterations=1 --number-of-queries=$(( n * SLAP_ROUNDS )) \
           --delimiter=";" --query="$seq" 2>&1)
slap=$(awk '/Average number of seconds/ {s=$(NF-1)} /Number of clients/ {c=$(NF)} /queries per client/ {q=$(NF)}
            END {if (s > 0) printf "%.0f", c * q / s; else print "?"}' <<<"$slap_out")
ratio=$(awk -v a="$rps" -v b="$slap" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "?"}')
errors=$(grep -c "\[ERROR\]" "$SVC_DIR"/runtime/logs/*.log 2>/dev/null || true)

printf '%5s | %10s %9s %9s | %13s %6s | %s\n' conns "service/s" p50 p99 "statements/s" ratio "logged errors"
printf '%5s | %10s %9s %9s | %13s %6s | %s\n' "$CONNS" "$rps" "$p50" "$p99" "$slap" "$ratio" "${errors:-0}"
