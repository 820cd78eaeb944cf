#!/usr/bin/env bash
# Soak benchmark, run on demand: CLIENTS clients (default 32, each a process) send a mix of page
# and one-row reads, inserts, tree reads, executor trees, document and picture uploads, downloads,
# thumbnails and workbook downloads for SOAK_MINUTES (default 30), while the timer jobs fire every
# minute (the report mail at "* * * * *" to a closed loopback port, the WeChat Work message poll
# against bench/soak_peer.py with one new message a minute) and the database is killed once
# (SIGKILL halfway through, started again DOWN_FOR seconds later). Prints the requests by outcome,
# p50/p99 per kind in SOAK_WINDOW-minute windows (default 5), the service's resident memory and
# descriptors every minute, the acknowledged writes against the tables, and PASS/FAIL per target.
#   bench/soak.sh    (SOAK_MINUTES=6 SOAK_WINDOW=2 for a short run; SOAK_KEEP=1 keeps build/bench-soak)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
MINUTES=${SOAK_MINUTES:-30}
WINDOW=${SOAK_WINDOW:-5}  # minutes per latency window, and the warm-up before memory must stay flat
CLIENTS=${CLIENTS:-32}
PAUSE=${SOAK_PAUSE:-0.05}  # seconds between a client's requests
DURATION=$((MINUTES * 60))
KILL_AT=$((DURATION / 2 + 30))  # seconds into the load: mid-minute, away from the samples
DOWN_FOR=5
REQUEST_TIMEOUT=30  # client-side seconds per request
DB_CONNECT_TIMEOUT=2
DB_READ_TIMEOUT=10
DB_WRITE_TIMEOUT=10
((MINUTES >= 2 && WINDOW >= 1 && WINDOW <= MINUTES)) || { echo "need SOAK_MINUTES >= 2 and 1 <= SOAK_WINDOW <= SOAK_MINUTES" >&2; exit 2; }

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
client_pid=""
peer_pid=""
starter=""
nap_pid=""
bench_extra_cleanup() {
  [ -n "$nap_pid" ] && { kill "$nap_pid" 2>/dev/null || true; }
  [ -n "$starter" ] && { wait "$starter" 2>/dev/null || true; }
  if [ -n "$client_pid" ]; then kill -TERM "$client_pid" 2>/dev/null; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$peer_pid" ]; then kill -TERM "$peer_pid" 2>/dev/null; wait "$peer_pid" 2>/dev/null || true; fi
  if [ "${SOAK_KEEP:-0}" = 1 ]; then echo "kept $WORK" >&2; else rm -rf "$WORK"; fi
}
bench_database bench-soak
trap 'exit 130' INT TERM
TIMELINE="$WORK/timeline"
mkdir -p "$WORK/requests" "$WORK/tables" "$SVC_DIR/spool" "$SVC_DIR/uploads/file" "$SVC_DIR/uploads/images" "$SVC_DIR/uploads/thumbnail"

sql() { timeout 60 mariadb --no-defaults --connect-timeout=10 --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
# Commits flush the redo log as on a production server, as in bench/faults.sh.
durable_commits() { sql -e 'SET GLOBAL innodb_flush_log_at_trx_commit = 1'; }
bench_after_restart() { durable_commits; }
durable_commits

python3 "$ROOT/bench/soak_peer.py" --out "$WORK/messages.log" --duration $((DURATION + 600)) >"$WORK/peer.port" &
peer_pid=$!
for _ in $(seq 1 50); do [ -s "$WORK/peer.port" ] && break; sleep 0.1; done
peer_port=$(cat "$WORK/peer.port")

SVC_TMPDIR="$SVC_DIR/spool" bench_start_service \
  -e "/^\[server\]/a MailStart = 1\nCronFormula = * * * * *\nMailHost = 127.0.0.1\nWXworkStart = 1\nWXworkCorpid = soak\nWXworkSecret = soak\nWXworkAgentid = 1\nWXworkUrl = http://127.0.0.1:$peer_port"

# A stored document and picture for the first downloads and thumbnails, checked end to end.
seed_upload() {  # target optname file: prints the new row's id
  local answer
  answer=$(curl -s --max-time 10 -H "token: $TOKEN" -H "optname: $2" -F "file=@$3" "http://127.0.0.1:$http_port/authdata/$1")
  python3 -c 'import json, sys; print(json.loads(sys.argv[1])["execresult"]["LastInsertId"])' "$answer" 2>/dev/null ||
    { echo "upload to $1: $answer" >&2; return 1; }
}
printf 'soak seed document\n' >"$WORK/seed.txt"
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import soak_client; sys.stdout.buffer.write(soak_client.png(320, 240, 0))' \
  "$ROOT/bench" >"$WORK/seed.png"
doc_id=$(seed_upload upload/0/soak insertEqDoc "$WORK/seed.txt") || { echo "the seed document upload failed" >&2; exit 1; }
pic_id=$(seed_upload uploaderimage eqpic "$WORK/seed.png") || { echo "the seed picture upload failed" >&2; exit 1; }
curl -sf --max-time 10 -H "token: $TOKEN" "http://127.0.0.1:$http_port/authdata/downloadfile/$doc_id" | cmp -s - "$WORK/seed.txt" ||
  { echo "the seed document did not download" >&2; exit 1; }
curl -sf --max-time 10 -H "token: $TOKEN" "http://127.0.0.1:$http_port/authdata/getthumbnailimage/$pic_id" | head -c 4 | grep -q PNG ||
  { echo "the seed picture has no thumbnail" >&2; exit 1; }

sample() {  # epoch-seconds resident-kB descriptors, when the service still runs
  local rss fds
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$svc_pid/status" 2>/dev/null) || return 0
  fds=$(find "/proc/$svc_pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  [ -n "$rss" ] && echo "$EPOCHREALTIME $rss $fds" | tee -a "$WORK/samples" |
    awk -v m="$1" '{printf "  minute %d: RSS %.1f MB, %d descriptors\n", m, $2 / 1024, $3}' >&2
}
queued=0
queue_message() {  # one pending message for the next poll of the timer
  sql -e "INSERT INTO wxworkmsg (date, userid, msg, formcode, type, status)
          VALUES (DATE_FORMAT(NOW(), '%Y-%m-%d'), '1001', 'soak-msg-$1', 'soak', 1, 0)" 2>/dev/null && queued=$((queued + 1))
  return 0
}

echo "soak: $CLIENTS clients for ${MINUTES} min (windows of ${WINDOW} min, pause ${PAUSE}s), database SIGKILL at" \
     "$((KILL_AT / 60)):$(printf %02d $((KILL_AT % 60))) (down ${DOWN_FOR}s); timer jobs every minute" >&2
load_start=$EPOCHREALTIME
echo "$load_start load" >"$TIMELINE"
timeout -s TERM $((DURATION + REQUEST_TIMEOUT + 60)) \
  python3 "$ROOT/bench/soak_client.py" --port "$http_port" --clients "$CLIENTS" --duration "$DURATION" \
  --timeout "$REQUEST_TIMEOUT" --pause "$PAUSE" --out-dir "$WORK/requests" --doc "$doc_id" --pic "$pic_id" &
client_pid=$!
for m in $(seq 0 "$MINUTES"); do
  bench_sleep_until $((m * 60))
  sample "$m"
  ((m < MINUTES)) && queue_message "$m"
  if ((KILL_AT >= m * 60 && KILL_AT < (m + 1) * 60)); then
    bench_sleep_until "$KILL_AT"
    bench_kill_and_restart 1
  fi
done

wait "$client_pid" || { echo "the client failed or was stopped" >&2; }
client_pid=""
if kill -0 "$svc_pid" 2>/dev/null; then
  if curl -s -o /dev/null --max-time 10 "http://127.0.0.1:$http_port/"; then service=running; else service="running, not answering"; fi
else
  status=0
  wait "$svc_pid" || status=$?
  svc_pid=""
  service="exited with status $status, see service.err"
fi

sql -N -e "SELECT SUBSTRING(code, 4) FROM equipment_demo WHERE code LIKE 'SK-%'" >"$WORK/tables/insert.ids"
sql -N -e "SELECT dictid FROM eq_doc WHERE docpath = 'soak' AND dictid > 0" >"$WORK/tables/doc-up.ids"
sql -N -e "SELECT SUBSTRING_INDEX(picname, '.', 1) FROM eq_pic WHERE picpath = 'eqpic' AND picname <> 'seed.png'" >"$WORK/tables/pic-up.ids"
# A bill counts when its head and both lines are there; any other line count is a partial write.
sql -N >"$WORK/tables/exec.lines" <<'SQL'
SELECT SUBSTRING(b.code, 4), IFNULL(l.n, 0) FROM parts_bill_demo b
  LEFT JOIN (SELECT bill_id, COUNT(*) AS n FROM parts_bill_line_demo GROUP BY bill_id) l ON l.bill_id = b.id
  WHERE b.code LIKE 'SK-%'
SQL
awk '$2 == 2 {print $1}' "$WORK/tables/exec.lines" >"$WORK/tables/exec.ids"
awk '$2 != 2' "$WORK/tables/exec.lines" | wc -l >"$WORK/tables/exec.partial"

mail_runs=$(cat "$WORK/service.out" "$WORK/service.err" | grep -cF -- '********  *******  *******' || true)
delivered=$(grep -o 'soak-msg-[0-9]*' "$WORK/messages.log" 2>/dev/null | sort -u | wc -l)
echo
echo "Timer jobs over ${MINUTES} min: the report mail ran $mail_runs times; the message poll delivered $delivered of the $queued messages queued"
echo
python3 "$ROOT/bench/soak_report.py" --requests "$WORK/requests" --timeline "$TIMELINE" --samples "$WORK/samples" \
  --tables "$WORK/tables" --duration "$DURATION" --window $((WINDOW * 60)) --warmup $((WINDOW * 60)) --service "$service"
