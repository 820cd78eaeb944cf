# Shared start of the rows of bench/overload.sh (sourced by bench/overload/<row>.sh): ROOT,
# BUILD_DIR, bench/lib.sh with its private database in $BUILD_DIR/bench-overload-<row>, the
# demo administrator's password (ADMIN_PASSWORD), the statements the rows use, and verdicts.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DB_CONNECT_TIMEOUT=${DB_CONNECT_TIMEOUT:-10} DB_READ_TIMEOUT=${DB_READ_TIMEOUT:-30} DB_WRITE_TIMEOUT=${DB_WRITE_TIMEOUT:-30}
source "$ROOT/bench/lib.sh"

ADMIN_PASSWORD=overload-bench
overload_sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
# The database of row $1 with the bench statements: benchOne (SELECT 1), benchSleep (SELECT SLEEP(secs))
# and benchInsert (one row into bench_write).
overload_database() {
  bench_database "bench-overload-$1"
  overload_sql <<SQL
UPDATE \`user\` SET \`password\` = MD5('$ADMIN_PASSWORD'), \`enable\` = 1 WHERE \`username\` = 'admin';
CREATE TABLE bench_write (id INT AUTO_INCREMENT PRIMARY KEY, tag VARCHAR(32) NOT NULL);
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchOne', 'SELECT 1 AS one', '', 1),
  ('benchSleep', 'SELECT SLEEP(?) AS slept', 'secs', 1),
  ('benchInsert', 'INSERT INTO bench_write (tag) VALUES (?)', 'tag', 1);
SQL
}
# The value of key $1 (the word after it) in the figures file $2.
figure() { awk -v k="$1" '{for (i = 1; i < NF; i++) if ($i == k) {print $(i + 1); exit}}' "$2"; }
overload_failed=0
# verdict NAME CONDITION-TEXT AWK-EXPRESSION: PASS or FAIL with the target's text.
verdict() {
  if awk "BEGIN {exit !($3)}"; then
    echo "PASS $1: $2"
  else
    echo "FAIL $1: $2"
    overload_failed=1
  fi
}
