#!/usr/bin/env bash
# Excel-import benchmark, run on demand: POST /authdata/ImportExcel of a workbook of 10 000 rows
# (the header and 9 999 data rows) of 12 columns, each data row one CALL of a procedure that
# inserts it, against the same 9 999 CALLs sent by the mariadb client on one connection; and the
# service's peak memory before and after the import.
#   bench/import.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
ROWS=9999

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-import

sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
cols="c1 VARCHAR(32), c2 VARCHAR(32), c3 VARCHAR(32), c4 VARCHAR(32), c5 VARCHAR(32), c6 VARCHAR(32),
      c7 VARCHAR(32), c8 VARCHAR(32), c9 VARCHAR(32), c10 VARCHAR(32), c11 VARCHAR(32), c12 VARCHAR(32)"
sql <<SQL
CREATE TABLE bench_import (id INT AUTO_INCREMENT PRIMARY KEY, $cols, who VARCHAR(50));
DELIMITER ;;
CREATE PROCEDURE bench_import_row(IN p1 VARCHAR(32), IN p2 VARCHAR(32), IN p3 VARCHAR(32), IN p4 VARCHAR(32),
    IN p5 VARCHAR(32), IN p6 VARCHAR(32), IN p7 VARCHAR(32), IN p8 VARCHAR(32), IN p9 VARCHAR(32),
    IN p10 VARCHAR(32), IN p11 VARCHAR(32), IN p12 VARCHAR(32), IN who VARCHAR(50))
BEGIN
  INSERT INTO bench_import (c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, who)
  VALUES (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, who);
  SELECT 'success' AS msg;
END;;
DELIMITER ;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchImport', 'CALL bench_import_row(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)', '', 1);
SQL

# The workbook, and the same rows as CALLs for the plain client.
/usr/bin/python3 - "$WORK/bench.xlsx" "$WORK/calls.sql" "$ROWS" <<'PY'
import sys
import openpyxl
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet("rows")
sheet.append(["c%d" % i for i in range(1, 13)])
with open(sys.argv[2], "w") as calls:
    for r in range(int(sys.argv[3])):
        row = ["r%d-%d" % (r, c) for c in range(1, 13)]
        sheet.append(row)
        calls.write("CALL bench_import_row(%s, 'bench');\n" % ", ".join("'%s'" % v for v in row))
book.save(sys.argv[1])
PY

secret=$(openssl rand -hex 32)
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp "$BUILD_DIR/equipment-service" "$SVC_DIR/"
TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
    -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^NoAuth *=.*/NoAuth = 0/" \
    "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
(cd "$SVC_DIR" && exec ./equipment-service >"$WORK/service.out" 2>"$WORK/service.err") &
svc_pid=$!
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$http_port/" && break; sleep 0.1; done

peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status"; }
params=$(seq -s, -f 'c%g' 1 12)
import_once() {
  curl -s --max-time 600 -H "token: $TOKEN" -F "file=@$WORK/bench.xlsx" -F name=benchImport -F sheetname=rows \
    -F "importParams=$params" "http://127.0.0.1:$http_port/authdata/ImportExcel"
}

# The peak memory of the service before and after the import: what reading the sheet (and
# answering) added to it.
sql -e "TRUNCATE bench_import"
before=$(peak_mb)
start=$(date +%s.%N)
answer=$(import_once)
service_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')
after=$(peak_mb)
if ! grep -q "\"success\":$ROWS" <<<"$answer"; then echo "unexpected answer: ${answer:0:300}" >&2; exit 1; fi

sql -e "TRUNCATE bench_import"
start=$(date +%s.%N)
mariadb --no-defaults -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" equipment <"$WORK/calls.sql" >/dev/null
client_s=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')
[ "$(sql -N -e 'SELECT COUNT(*) FROM bench_import')" = "$ROWS" ] || { echo "the client's calls did not all insert" >&2; exit 1; }

ratio=$(awk -v s="$service_s" -v c="$client_s" 'BEGIN {printf "%.2f", c / s}')
printf '%-8s %10s %10s %7s | %14s %13s %9s\n' rows "service s" "client s" ratio "peak MB before" "peak MB after" "added MB"
printf '%-8s %10s %10s %7s | %14s %13s %9s\n' "$ROWS" "$service_s" "$client_s" "$ratio" "$before" "$after" \
  "$(awk -v a="$before" -v b="$after" 'BEGIN {printf "%.1f", b - a}')"
