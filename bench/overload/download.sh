#!/usr/bin/env bash
# A client that leaves a large workbook download half-way (resets, closes, or stops reading while
# connected): seconds until the service has closed the deleted temporary file and its end of the
# connection. Target: within WriteTimeout (set to WRITE_TIMEOUT here) and a second.
source "$(dirname "${BASH_SOURCE[0]}")/../overload_lib.sh"
ROWS=${ROWS:-1000000}
WRITE_TIMEOUT=${WRITE_TIMEOUT:-10}
overload_database download
bench_export_table "$ROWS"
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
