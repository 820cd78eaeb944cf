#!/usr/bin/env bash
# Overload row "rowlock", run on demand: a write whose row another session holds FOR UPDATE past
# the request's deadline, through every write road (PostDataByName, PostDataByNames,
# PostDataByNameForm, an upload's record statement, an ImportExcel row, ExecDataByConfig), against
# a fresh service and private database. The holder lets the row go a second after the deadline;
# a write applied then was answered as failed. Prints per road the answer's seconds, whether the
# write was applied, and the answer's first bytes; fails when any was applied (target 0).
#   DEADLINE=3 bench/overload/rowlock.sh     (SERVICE_BIN=path runs another executable, e.g. of main)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DEADLINE=${DEADLINE:-3}  # [database] RequestTimeout, seconds
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"
bench_database bench-overload-rowlock
sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }

sql <<'SQL'
CREATE TABLE bench_lock (code VARCHAR(20) PRIMARY KEY, qty INT NOT NULL) ENGINE=InnoDB;
INSERT INTO bench_lock VALUES ('R1', 0);
DELIMITER ;;
CREATE PROCEDURE bench_lock_row(IN q VARCHAR(20), IN c VARCHAR(20), IN who VARCHAR(50))
BEGIN
  UPDATE bench_lock SET qty = q WHERE code = c;
  SELECT 'success' AS msg;
END;;
DELIMITER ;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchLockSet', 'UPDATE bench_lock SET qty = ? WHERE code = ?', 'qty,code', 1),
  ('benchLockImport', 'CALL bench_lock_row(?, ?, ?)', '', 1);
SQL

bench_start_service -e "/^\[database\]/a RequestTimeout = $DEADLINE"
INPUTS="$WORK/inputs"
mkdir -p "$INPUTS" "$SVC_DIR/uploads"
echo "milking parlour manual" >"$INPUTS/manual.txt"
# One workbook per value: the import's row sets the qty to it.
workbook() {
  /usr/bin/python3 - "$INPUTS/rows-$1.xlsx" "$1" <<'PY'
import sys
import openpyxl
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("rows")
sheet.append(["qty", "code"])
sheet.append([sys.argv[2], "R1"])
book.save(sys.argv[1])
PY
  echo "$INPUTS/rows-$1.xlsx"
}

URL="http://127.0.0.1:$http_port"
MAX=$((DEADLINE + 30))
json() { curl -s --max-time "$MAX" -H "token: $TOKEN" -H 'Content-Type: application/json' -d "$2" "$URL$1"; }
# Each road writes its own value into the held row.
road() {
  local q=$2
  case "$1" in
    PostDataByName) json /authdata/PostDataByName "{\"name\":\"benchLockSet\",\"parammaps\":{\"qty\":$q,\"code\":\"R1\"}}" ;;
    PostDataByNames) json /authdata/PostDataByNames "{\"array\":[{\"name\":\"benchLockSet\",\"parammaps\":{\"qty\":$q,\"code\":\"R1\"}}]}" ;;
    PostDataByNameForm)
      curl -s --max-time "$MAX" -H "token: $TOKEN" -d "name=benchLockSet&qty=$q&code=R1" "$URL/authdata/PostDataByNameForm" ;;
    upload)
      curl -s --max-time "$MAX" -H "token: $TOKEN" -H 'optname: benchLockSet' -F "file=@$INPUTS/manual.txt" \
        "$URL/authdata/upload/1/manuals?qty=$q&code=R1" ;;
    ImportExcel)
      curl -s --max-time "$MAX" -H "token: $TOKEN" -F "file=@$(workbook "$q")" -F name=benchLockImport \
        -F sheetname=rows -F importParams=qty,code "$URL/authdata/ImportExcel" ;;
    ExecDataByConfig)
      json /authdata/ExecDataByConfig "{\"data\":[{\"name\":\"benchLockSet\",\"type\":\"e\",\"parammaps\":{\"qty\":$q,\"code\":\"R1\"}}]}" ;;
  esac
}

applied=0
printf '%-20s %8s %8s  %s\n' road seconds applied answer
q=100
for name in PostDataByName PostDataByNames PostDataByNameForm upload ImportExcel ExecDataByConfig; do
  q=$((q + 1))
  sql -e "BEGIN; SELECT qty FROM bench_lock WHERE code = 'R1' FOR UPDATE; SELECT SLEEP($DEADLINE + 1); ROLLBACK;" >/dev/null &
  holder=$!
  sleep 0.3  # the holder has the row
  start=$EPOCHREALTIME
  answer=$(road "$name" "$q") || answer="(no answer)"
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.2f", b - a}')
  wait "$holder"
  sleep 1  # a write still waiting for the row has had time to go on
  now=$(sql -N -e "SELECT qty FROM bench_lock WHERE code = 'R1'")
  done_=0
  [ "$now" = "$q" ] && done_=1 && applied=$((applied + 1))
  printf '%-20s %8s %8s  %s\n' "$name" "$took" "$done_" "$(head -c 90 <<<"$answer" | tr -d '\n')"
done
echo "applied after an answer of failure: $applied of 6 (target 0)"
[ "$applied" = 0 ]
