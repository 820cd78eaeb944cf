#!/usr/bin/env bash
# Fault benchmark, run on demand: 32 clients (half inserting unique numbered rows through
# PostDataByName, half reading a page or one row through GetDataByName) for 60 s while the
# database is killed with SIGKILL and restarted three times and once stopped with SIGSTOP for 20 s.
# Prints the answers by phase, how soon reads succeed after the server is back, the longest
# request across the stop, and the acknowledged writes against the table at the end.
#   bench/faults.sh        (FAULTS_KEEP=1 keeps build/bench-faults for a look afterwards)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CLIENTS=${CLIENTS:-32}
DURATION=60            # seconds of load; the fault schedule below fits in it
REQUEST_TIMEOUT=60     # client-side seconds per request, long enough to see a hang
DB_CONNECT_TIMEOUT=2   # the service's database time-outs
DB_READ_TIMEOUT=5
DB_WRITE_TIMEOUT=5
KILL_AT=(5 15 25)      # seconds into the load of each SIGKILL
DOWN_FOR=3             # seconds the server stays dead before it is started again
STOP_AT=35             # seconds into the load of the SIGSTOP
STOP_FOR=20

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" >/dev/null
source "$ROOT/bench/lib.sh"

WORK="$BUILD_DIR/bench-faults"
DB_DIR="$WORK/db"
SVC_DIR="$WORK/svc"
TIMELINE="$WORK/timeline"
svc_pid=""
client_pid=""
stopped_pid=""
starter=""
nap_pid=""

# Sends TERM to a process and waits up to 10 s before KILL.
end_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  trap '' INT TERM
  [ -n "$nap_pid" ] && kill "$nap_pid" 2>/dev/null
  [ -n "$client_pid" ] && end_process "$client_pid"
  [ -n "$starter" ] && wait "$starter" 2>/dev/null
  [ -n "$stopped_pid" ] && kill -CONT "$stopped_pid" 2>/dev/null
  [ -n "$svc_pid" ] && end_process "$svc_pid"
  "$ROOT/scripts/db.sh" stop "$DB_DIR" || true
  if [ "${FAULTS_KEEP:-0}" = 1 ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
"$ROOT/scripts/db.sh" stop "$DB_DIR"
rm -rf "$WORK"
mkdir -p "$SVC_DIR/conf"
trap cleanup EXIT
trap 'exit 130' INT TERM
db_port=$("$ROOT/scripts/db.sh" start "$DB_DIR")
db_pw=$(cat "$DB_DIR/app.password")
"$ROOT/scripts/db.sh" load "$DB_DIR" equipment "$ROOT"/db/*.sql

sql() { timeout 60 mariadb --no-defaults --connect-timeout=10 --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
# Commits flush the redo log as on a production server (db.sh starts it without), so that a
# commit takes the time of a disk flush and a kill can come while one is under way.
durable_commits() { sql -e 'SET GLOBAL innodb_flush_log_at_trx_commit = 1'; }
durable_commits
sql <<'SQL'
CREATE TABLE fault_rows (
  id BIGINT PRIMARY KEY,
  writer INT NOT NULL,
  seq INT NOT NULL,
  note VARCHAR(64) NOT NULL,
  created TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  KEY idx_writer (writer, id)
);
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('faultInsert', 'INSERT INTO fault_rows (id, writer, seq, note) VALUES (?, ?, ?, ?)', 'id,writer,seq,note', 1),
  ('faultPage', 'SELECT id, writer, seq, note FROM fault_rows WHERE writer = ? ORDER BY id DESC', 'writer', 1),
  ('faultRow', 'SELECT id, writer, seq, note, created FROM fault_rows WHERE id = ?', 'id', 1);
SQL

bench_start_service

post() {
  curl -s --max-time 10 -H "token: $TOKEN" -H 'Content-Type: application/json' -d "$2" \
    "http://127.0.0.1:$http_port/authdata/$1"
}
# One write and one read before the load; the row is taken out again.
answer=$(post PostDataByName '{"name":"faultInsert","parammaps":{"id":1,"writer":0,"seq":0,"note":"check"}}')
grep -q '"RowsAffected":1' <<<"$answer" || { echo "the check write failed: $answer" >&2; exit 1; }
answer=$(post GetDataByName '{"name":"faultRow","offset":0,"pagecount":0,"parammaps":{"id":1}}')
grep -q '"check"' <<<"$answer" || { echo "the check read failed: $answer" >&2; exit 1; }
sql -e 'DELETE FROM fault_rows WHERE id = 1'

bench_after_restart() { durable_commits; }

stop_and_continue() {
  stopped_pid=$(bench_db_pid)
  bench_event stop
  kill -STOP "$stopped_pid"
  bench_nap "$STOP_FOR"
  kill -CONT "$stopped_pid"
  bench_event cont
  stopped_pid=""
}

echo "faults: $CLIENTS clients for ${DURATION}s; SIGKILL at ${KILL_AT[*]} s (down ${DOWN_FOR}s), SIGSTOP at ${STOP_AT}s for ${STOP_FOR}s;" \
     "database time-outs connect ${DB_CONNECT_TIMEOUT}s, read ${DB_READ_TIMEOUT}s, write ${DB_WRITE_TIMEOUT}s" >&2
load_start=$EPOCHREALTIME
echo "$load_start load" >"$TIMELINE"
python3 "$ROOT/bench/faults_client.py" --port "$http_port" --clients "$CLIENTS" --duration "$DURATION" \
  --timeout "$REQUEST_TIMEOUT" --out "$WORK/requests.csv" &
client_pid=$!
for i in "${!KILL_AT[@]}"; do
  bench_sleep_until "${KILL_AT[$i]}"
  bench_kill_and_restart $((i + 1))
done
bench_sleep_until "$STOP_AT"
stop_and_continue

# The client stops by itself after its load and the time-out of its last requests.
for _ in $(seq 1 $(( (REQUEST_TIMEOUT + 30) * 10 ))); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$client_pid" 2>/dev/null && { echo "the client did not stop" >&2; exit 1; }
wait "$client_pid" || { echo "the client failed" >&2; exit 1; }
client_pid=""
kill -0 "$svc_pid" 2>/dev/null || echo "the service exited during the run, see $WORK/service.err" >&2
sql -N -e 'SELECT id FROM fault_rows' >"$WORK/table_ids"
echo
python3 "$ROOT/bench/faults_report.py" "$WORK/requests.csv" "$TIMELINE" "$WORK/table_ids" --read-timeout "$DB_READ_TIMEOUT"
