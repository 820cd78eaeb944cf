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
python3 "$ROOT/bench/overload_client.py" resets "$http_port" "$TOKEN" "$MAX_WORKERS" "$WRITES" 3 | tee "$out"
sleep 3
committed=$(overload_sql -N -e "SELECT COUNT(*) FROM bench_write")
dropped=$(grep -c '^http: dropped' "$WORK/service.out" || true)
echo "committed $committed"
echo "dropped_lines $dropped"
verdict resets "0 of $WRITES reset writes committed" "$committed == 0"
exit $overload_failed
