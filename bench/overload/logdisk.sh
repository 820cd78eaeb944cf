#!/usr/bin/env bash
# The log folder on a full 1 MB file system (a tmpfs mounted here, so run as root; unmounted at
# the end): after a first write, WRITES (default 300) writes through PostDataByName, each of which
# logs one line, while a filler file takes every byte the log file does not hold; then the filler
# is removed and one more write made. Prints the answers, the lines of the writes that reached the file whole, the
# counts of lost lines the file tells, and passes when every lost line was counted
# (lines + counted = writes) in one line, the first written once there was room again.
#   [WRITES=n] bench/overload/logdisk.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
WRITES=${WRITES:-300}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30
[ "$(id -u)" -eq 0 ] || { echo "logdisk.sh mounts a tmpfs: run it as root" >&2; exit 2; }

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"
bench_database overload-logdisk
LOGS="$SVC_DIR/runtime/logs"
mkdir -p "$LOGS"
mount -t tmpfs -o size=1m overload-logdisk "$LOGS"
bench_extra_cleanup() { umount "$LOGS" 2>/dev/null || umount -l "$LOGS" 2>/dev/null || true; }

bench_start_service
log_file=$(ls "$LOGS"/*.log)

write() {  # code
  curl -s --max-time 30 -H "token: $TOKEN" -H 'Content-Type: application/json' \
    "http://127.0.0.1:$http_port/authdata/PostDataByName" \
    -d "{\"name\":\"addEquipmentDemo\",\"parammaps\":{\"code\":\"$1\",\"name\":\"挤奶机\",\"pasture\":\"南山牧场\",
         \"department\":\"挤奶厅\",\"model\":\"ZP-80\",\"purchase_date\":\"2024-05-06\",\"price\":1}}"
  echo
}
# A first line, so that the log file's last page has room for a few lines and a torn one.
write LD-first >"$WORK/answers"
for _ in $(seq 1 50); do grep -q 'LD-first' "$log_file" && break; sleep 0.1; done
dd if=/dev/zero of="$LOGS/filler" bs=1k 2>/dev/null || true  # until the file system is full
for i in $(seq 1 "$WRITES"); do write "LD-$i"; done >>"$WORK/answers"
sleep 1  # the writer thread's last batch
cp "$log_file" "$WORK/full.log"
rm -f "$LOGS/filler"
write LD-after >>"$WORK/answers"
for _ in $(seq 1 50); do grep -q 'LD-after' "$log_file" && break; sleep 0.1; done

ok=$(grep -c '"msg":"ok"' "$WORK/answers" || true)
# The writes' lines, whole, and the counts told.
kept=$(grep -cE '^\[INFO\]\[write_by_name\.cpp:[0-9]+\].*PostDataByName .*LD-[0-9]+.*\]$' "$log_file" || true)
counts=$(grep -oE '\[[0-9]+ log lines dropped\]$' "$log_file" | tr -dc '0-9\n' || true)
counted=$(awk '{n += $1} END {print n + 0}' <<<"$counts")
notices=$(grep -c . <<<"$counts" || true)
# The first whole line written after the room was made: the count.
first_after=$(tail -c +"$(( $(stat -c %s "$WORK/full.log") + 1 ))" "$log_file" | sed -n '/./{p;q}')
printf '%-28s %s\n' "writes answered ok" "$ok of $((WRITES + 2))" \
  "write lines in the file" "$kept of $WRITES" \
  "lost lines counted" "$counted in $notices line(s)" \
  "first line after room" "$first_after"
if (( ok == WRITES + 2 && kept + counted == WRITES && notices <= 1 )) &&
   { (( counted == 0 )) || grep -qE 'log lines dropped\]$' <<<"$first_after"; }; then
  echo PASS
else
  echo FAIL
  exit 1
fi
