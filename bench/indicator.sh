#!/usr/bin/env bash
# Nightly group-workbook benchmark, run on demand: 20 pastures with 10 departments each (about 900
# statements a build) over the demo installation's indicator statements; bench_indicator builds the
# workbook RUNS times under /usr/bin/time and reports the time, the database's share (the server's
# busy time from its user statistics) and the peak memory.
#   RUNS=5 bench/indicator.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
RUNS=${RUNS:-5}
PASTURES=20
DEPARTMENTS=10

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" bench_indicator >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-indicator

sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
# The demo pastures replaced: 牧场01 to 牧场20 beside the group row, ten departments each, and
# for every pasture and department the year-to-date and twelve monthly rows of the eight items.
sql <<SQL
DELETE FROM pasture WHERE id <> 18;
DELETE FROM department;
DELETE FROM indicator_demo;
INSERT INTO pasture (id, name, sort, cows)
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $PASTURES)
  SELECT 100 + n, CONCAT('牧场', LPAD(n, 2, '0')), n, 1000 + n * 50 FROM s;
INSERT INTO department (id, pastureId, name)
  WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < $PASTURES * $DEPARTMENTS - 1)
  SELECT 1000 + n, 101 + n DIV $DEPARTMENTS, CONCAT('部门', n MOD $DEPARTMENTS + 1) FROM s;
INSERT INTO indicator_demo
  SELECT e.p, e.d, i.ftype, m.num, 100, 95, 100 * m.share, 90 * m.share, 10 * m.share, '90%', '45%',
         1200, 18000, 8.2, 1.1
  FROM (SELECT id AS p, 0 AS d FROM pasture WHERE id <> 18 UNION ALL SELECT pastureId, id FROM department) e
  CROSS JOIN (SELECT '维修费（万元）' AS ftype UNION ALL SELECT '电费（万元）' UNION ALL SELECT '燃动费（万元）'
              UNION ALL SELECT '水费（万元）' UNION ALL SELECT '设备指标（万元）' UNION ALL SELECT '电量（度）'
              UNION ALL SELECT '用水量（吨）' UNION ALL SELECT '柴油用量（L）') i
  CROSS JOIN (SELECT '' AS num, 0.5 AS share UNION ALL
              SELECT n, 0.08 FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 12)
                                   SELECT n FROM s) months) m;
ALTER TABLE indicator_demo ADD INDEX bench_entity (pastureId, departmentId);
ANALYZE TABLE pasture, department, indicator_demo;
SET GLOBAL userstat = 1;
SQL

echo "fixture: $(sql -N -e "SELECT COUNT(*) FROM pasture WHERE id <> 18") pastures," \
  "$(sql -N -e "SELECT COUNT(*) FROM department") departments," \
  "$(sql -N -e "SELECT COUNT(*) FROM indicator_demo") figure rows"

export EQUIPMENT_TEST_DB_HOST=127.0.0.1 EQUIPMENT_TEST_DB_PORT=$db_port EQUIPMENT_TEST_DB_USER=equipment
export EQUIPMENT_TEST_DB_PASSWORD=$db_pw EQUIPMENT_TEST_DB_NAME=equipment
timeout 300 /usr/bin/time -v -o "$WORK/time.txt" "$BUILD_DIR/bench_indicator" "$RUNS" 2>"$WORK/console.txt"
grep -E "Maximum resident set size|Elapsed \(wall clock\)|User time|System time" "$WORK/time.txt" | sed 's/^\s*/process: /'
