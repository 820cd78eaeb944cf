#!/usr/bin/env bash
# A silent serial port (a pseudo-terminal nobody answers): 16 keep-alive clients read SELECT 1 for
# READ_SECONDS alone, then again while 40 /cps requests wait on the port.
# Targets: the reads' p99 with the /cps requests at most 2x the p99 without; every /cps answered
# within 10.5 s; and, as a check of the p99's meaning, no read slower than 1 s.
source "$(dirname "${BASH_SOURCE[0]}")/../overload_lib.sh"
READ_SECONDS=${READ_SECONDS:-12}
overload_database serial
# Holds the master side open, silent, until killed; prints the slave's path.
python3 -c '
import os, sys, time
master, slave = os.openpty()
print(os.ttyname(slave), flush=True)
time.sleep(3600)' >"$WORK/pty" &
pty_pid=$!
bench_extra_cleanup() { kill "$pty_pid" 2>/dev/null || true; }
for _ in $(seq 1 50); do [ -s "$WORK/pty" ] && break; sleep 0.1; done
port_name=$(cat "$WORK/pty")
bench_start_service -e "/^\[comm\]/,/^\[/s|^PortName *=.*|PortName = $port_name|"
out="$WORK/figures"
python3 "$ROOT/bench/overload_client.py" serial "$http_port" "$TOKEN" 16 "$READ_SECONDS" 40 | tee "$out"
base=$(awk '$1 == "reads_base" {print $6}' "$out")
loaded=$(awk '$1 == "reads_with_cps" {print $6}' "$out")
echo "p99_ratio $(awk -v a="$loaded" -v b="$base" 'BEGIN {printf "%.2f", a / b}')"
[ -n "$base" ] && [ -n "$loaded" ] || { echo "FAIL: no read figures"; exit 1; }
# The reads are closed-loop, so a stalled one holds back its client's next: the slowest read
# shows a stall that the p99 of the reads that did complete may hide.
slowest=$(awk '$1 == "reads_with_cps" {print $8}' "$out")
verdict "reads kept going beside /cps" "no read slower than 1 s ($slowest ms)" "$slowest <= 1000"
verdict "reads beside /cps" "p99 at most 2x without ($base ms)" "$loaded <= 2 * $base"
unanswered=$(awk '$1 == "cps_answers" {n = 0; for (i = 2; i <= NF; i++) if ($i ~ /^0\//) n++; print n}' "$out")
verdict "/cps answers" "every /cps answered within 10.5 s" "$(figure cps_slowest_s "$out") <= 10.5 && $unanswered == 0"
exit $overload_failed
