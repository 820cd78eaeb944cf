#!/usr/bin/env bash
# Every database worker busy with a slow statement: 64, then 1 000 requests of SELECT SLEEP(12)
# through the data API with [database] RequestTimeout = 20, each on a connection of its own, and
# meanwhile five log-ins (POST /auth) and five SELECT 1 reads one after the other.
# Targets: at 64, each log-in and SELECT 1 within 100 ms; at 1 000, every request answered (a 503
# is an answer), none after its deadline + 0.5 s (timed from the last byte of each request sent).
source "$(dirname "${BASH_SOURCE[0]}")/../overload_lib.sh"
DEADLINE=20
overload_database sleepers
bench_start_service -e "/^\[database\]/,/^\[/s/^WriteTimeout *=.*/&\nRequestTimeout = $DEADLINE/"
for count in 64 1000; do
  out="$WORK/figures.$count"
  python3 "$ROOT/bench/overload_client.py" sleepers "$http_port" "$TOKEN" "$ADMIN_PASSWORD" "$count" "$DEADLINE" | tee "$out"
  if [ "$count" = 64 ]; then
    verdict "log-in at 64" "within 100 ms" "$(figure login_max_ms "$out") <= 100"
    verdict "SELECT 1 at 64" "within 100 ms" "$(figure select1_max_ms "$out") <= 100"
  else
    verdict "answered at 1000" "every request answered" "$(figure sleeper_unanswered "$out") == 0"
    verdict "by the deadline at 1000" "0 after deadline + 0.5 s" "$(figure sleeper_late "$out") + $(figure probe_late "$out") == 0"
  fi
  sleep 2
done
echo "service lines about unserved requests: $(grep -c '^http: 503\|^http: dropped' "$WORK/service.out" || true)"
exit $overload_failed
