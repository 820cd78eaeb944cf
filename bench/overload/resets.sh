#!/usr/bin/env bash
# Every worker busy with SELECT SLEEP(15) (MAX_WORKERS of them, the service's bound); then 5 000
# connections each send one insert and reset after 3 s, while their requests wait for a worker
# (QueueLimit raised so that all of them wait). Target: 0 of the inserts committed once the
# sleepers are through.
source "$(dirname "${BASH_SOURCE[0]}")/../overload_lib.sh"
MAX_WORKERS=${MAX_WORKERS:-128}
WRITES=${WRITES:-5000}
overload_database resets
bench_start_service -e "/^\[server\]/,/^\[/s/^WriteTimeout *=.*/&\nQueueLimit = $((WRITES + 1000))/"
out="$WORK/figures"
rss_kb() { awk '$1 == "VmRSS:" {print $2}' "/proc/$svc_pid/status"; }
idle_kb=$(rss_kb)
# The service's largest resident size while the load runs, sampled every 0.2 s.
(peak=0; while kill -0 "$svc_pid" 2>/dev/null; do r=$(rss_kb); ((r > peak)) && peak=$r && echo "$peak" >"$WORK/peak_kb"; sleep 0.2; done) &
sampler=$!
python3 "$ROOT/bench/overload_client.py" resets "$http_port" "$TOKEN" "$MAX_WORKERS" "$WRITES" 3 | tee "$out"
kill "$sampler" 2>/dev/null || true
peak_kb=$(cat "$WORK/peak_kb")
echo "rss_idle_kb $idle_kb rss_peak_kb $peak_kb per_waiting_request_kb $(awk -v a="$peak_kb" -v b="$idle_kb" -v n="$((WRITES + MAX_WORKERS))" 'BEGIN {printf "%.1f", (a - b) / n}')"
sleep 3
committed=$(overload_sql -N -e "SELECT COUNT(*) FROM bench_write")
dropped=$(grep -c '^http: dropped' "$WORK/service.out" || true)
echo "committed $committed"
echo "dropped_lines $dropped"
verdict resets "0 of $WRITES reset writes committed" "$committed == 0"
exit $overload_failed
