#!/usr/bin/env bash
# A client that leaves a large workbook download half-way (resets, closes, or stops reading while
# connected): seconds until the service has closed the deleted temporary file and its end of the
# connection. Target: within WriteTimeout (set to WRITE_TIMEOUT here) and a second.
source "$(dirname "${BASH_SOURCE[0]}")/../overload_lib.sh"
ROWS=${ROWS:-1000000}
WRITE_TIMEOUT=${WRITE_TIMEOUT:-10}
overload_database download
overload_sql <<SQL
CREATE TABLE bench_export (id INT PRIMARY KEY, cat INT NOT NULL, name VARCHAR(64) NOT NULL, qty INT NOT NULL,
                           price DECIMAL(12,2) NOT NULL, updated DATETIME NOT NULL);
SET SESSION max_recursive_iterations = 10000000;
INSERT INTO bench_export
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $ROWS)
  SELECT n, n MOD 100, CONCAT('part-', n, '-备件'), n MOD 997, (n MOD 10000) / 100,
         '2024-01-01 08:00:00' + INTERVAL n MINUTE FROM s;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchExport', 'SELECT id, cat, name, qty, price, updated FROM bench_export', '', 1);
SQL
bench_start_service -e "/^\[server\]/,/^\[/s/^WriteTimeout *=.*/WriteTimeout = $WRITE_TIMEOUT/"
out="$WORK/figures"
: >"$out"
for mode in reset close stall; do
  python3 "$ROOT/bench/overload_client.py" download "$http_port" "$TOKEN" "$svc_pid" "$mode" | tee -a "$out"
done
longest=$(awk '{for (i = 1; i < NF; i++) if ($i ~ /_s$/) {v = ($(i + 1) == "None") ? 1e9 : $(i + 1); if (v > m) m = v}} END {print m + 0}' "$out")
echo "longest_s $longest"
verdict download "file and connection freed within WriteTimeout + 1 s ($((WRITE_TIMEOUT + 1)) s) in every mode" "$longest <= $WRITE_TIMEOUT + 1"
exit $overload_failed
