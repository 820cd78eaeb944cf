#!/usr/bin/env bash
# The service's standard output and error on pipes nobody reads: CALLS (default 100 000) calls of
# ImportExcel without a file part, each of which writes a line on standard error (and its request
# lines on standard output), against the same calls with both pipes read, each run against a fresh
# service on one private database; ROUNDS (default 3) rounds, read and unread in turn. Prints the
# rate and p99 of each run, then the medians of the rounds' ratios unread/read; after each unread
# run the pipes are read again and a few more calls made, and the lines that tell how many lines
# were dropped must come on both. Passes when the rate ratio is at least 0.90 and the p99 ratio at
# most 1.10, every answer came and the drops were told.
#   [CALLS=n] [ROUNDS=n] [CONNS=n] bench/overload/pipes.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
CALLS=${CALLS:-100000}
ROUNDS=${ROUNDS:-3}
CONNS=${CONNS:-32}
THREADS=$(( CONNS < 4 ? CONNS : 4 ))
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"
bench_database overload-pipes
readers=()
bench_extra_cleanup() {
  local p
  for p in "${readers[@]}"; do kill "$p" 2>/dev/null || true; done
}

# Each wrk thread stops after its share of the calls and leaves a file behind; once all have, the
# script ends wrk (which otherwise sleeps out its duration). A form without a "file" part.
cat >"$WORK/import.lua" <<'LUA'
local share = tonumber(os.getenv("SHARE"))
local done_dir = os.getenv("DONE_DIR")
local next_id = 0
local seen = 0
setup = function(thread)
  next_id = next_id + 1
  thread:set("id", next_id)
end
wrk.method = "POST"
wrk.headers["token"] = os.getenv("TOKEN")
wrk.headers["Content-Type"] = "multipart/form-data; boundary=b0undary"
wrk.body = '--b0undary\r\nContent-Disposition: form-data; name="name"\r\n\r\nimportEquipmentDemo\r\n--b0undary--\r\n'
response = function(status, headers, body)
  seen = seen + 1
  if seen == share then
    io.open(done_dir .. "/done." .. id, "w"):close()
    wrk.thread:stop()
  end
end
LUA

# Fresh FIFOs for the service's standard output and error, held open here for reading and writing
# so that neither end waits for the other; fd_out and fd_err are the script's ends.
open_pipes() {
  rm -f "$WORK/out.fifo" "$WORK/err.fifo"
  mkfifo "$WORK/out.fifo" "$WORK/err.fifo"
  exec {fd_out}<>"$WORK/out.fifo" {fd_err}<>"$WORK/err.fifo"
  export SVC_STDOUT="$WORK/out.fifo" SVC_STDERR="$WORK/err.fifo"
}
# Reads both pipes into $WORK/<run>.out and .err from now on.
read_pipes() {
  cat <&"$fd_out" >"$WORK/$1.out" &
  readers+=($!)
  cat <&"$fd_err" >"$WORK/$1.err" &
  readers+=($!)
}
close_pipes() {
  local p
  for p in "${readers[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  readers=()
  exec {fd_out}>&- {fd_err}>&-
}
stop_service() {
  kill -TERM "$svc_pid" 2>/dev/null || true
  wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
}

# Prints "calls/s p99-ms calls" of CALLS calls.
run_calls() {
  local done_dir="$WORK/done" wrk_pid
  rm -rf "$done_dir"
  mkdir -p "$done_dir"
  SHARE=$(( CALLS / THREADS )) DONE_DIR="$done_dir" wrk -t "$THREADS" -c "$CONNS" -d 600s --latency --timeout 30s \
    -s "$WORK/import.lua" "http://127.0.0.1:$http_port/authdata/ImportExcel" >"$WORK/wrk.out" &
  wrk_pid=$!
  while kill -0 "$wrk_pid" 2>/dev/null && [ "$(ls "$done_dir" | wc -l)" -lt "$THREADS" ]; do sleep 0.01; done
  kill -INT "$wrk_pid" 2>/dev/null || true
  wait "$wrk_pid" || true
  if grep -q "Non-2xx\|Socket errors" "$WORK/wrk.out"; then echo "wrk saw failed answers:" >&2; cat "$WORK/wrk.out" >&2; exit 1; fi
  awk '/requests in/ {n = $1} /Requests\/sec/ {r = $2}
       $1 == "99%" {v = $2; u = v; gsub(/[0-9.]/, "", u); sub(/[a-z]+$/, "", v)
                    p = (u == "us") ? v / 1000 : (u == "s") ? v * 1000 : v}
       END {printf "%.0f %.2f %d\n", r, p, n}' "$WORK/wrk.out"
}

# The count of the lines told dropped in a capture, 0 when none was told.
dropped_in() { awk '/ log lines dropped\]?$/ {for (i = 1; i <= NF; i++) if ($(i + 1) == "log") n += $i} END {print n + 0}' "$1"; }

# One run: "read" with the pipes read from the start, "unread" read only after the calls. Sets
# RUN to "calls/s p99-ms calls stdout-dropped stderr-dropped".
run_once() {
  local mode=$1 round=$2 figures stdout_dropped=0 stderr_dropped=0
  open_pipes
  if [ "$mode" = read ]; then read_pipes "$mode$round"; fi
  bench_start_service
  figures=$(run_calls)
  if [ "$mode" = unread ]; then
    read_pipes "$mode$round"
    # The writers get going again; their counts go out with the next lines.
    for _ in $(seq 1 100); do
      curl -s -o /dev/null -H "token: $TOKEN" -F name=x "http://127.0.0.1:$http_port/authdata/ImportExcel" || true
      stdout_dropped=$(dropped_in "$WORK/$mode$round.out")
      stderr_dropped=$(dropped_in "$WORK/$mode$round.err")
      (( stdout_dropped > 0 && stderr_dropped > 0 )) && break
      sleep 0.1
    done
  fi
  stop_service
  close_pipes
  RUN="$figures $stdout_dropped $stderr_dropped"
}

printf '%-6s %-6s %10s %9s %8s | %14s %14s\n' round pipes "calls/s" "p99 ms" calls "stdout dropped" "stderr dropped"
ratios=()
failed=0
for round in $(seq 1 "$ROUNDS"); do
  run_once read "$round"
  read -r read_rate read_p99 read_n _ _ <<<"$RUN"
  run_once unread "$round"
  read -r unread_rate unread_p99 unread_n out_dropped err_dropped <<<"$RUN"
  printf '%-6s %-6s %10s %9s %8s | %14s %14s\n' "$round" read "$read_rate" "$read_p99" "$read_n" - -
  printf '%-6s %-6s %10s %9s %8s | %14s %14s\n' "$round" unread "$unread_rate" "$unread_p99" "$unread_n" \
    "$out_dropped" "$err_dropped"
  (( err_dropped > 0 && out_dropped > 0 )) || { echo "round $round: the drops were not told on both pipes" >&2; failed=1; }
  ratios+=("$(awk -v a="$unread_rate" -v b="$read_rate" -v c="$unread_p99" -v d="$read_p99" \
              'BEGIN {printf "%.3f %.3f", a / b, c / d}')")
done
printf '%s\n' "${ratios[@]}" | sort -n -k1,1 | awk '{r[NR] = $1} END {printf "median rate unread/read %.3f\n", r[int((NR + 1) / 2)]}'
printf '%s\n' "${ratios[@]}" | sort -n -k2,2 | awk '{p[NR] = $2} END {printf "median p99 unread/read  %.3f\n", p[int((NR + 1) / 2)]}'
rate=$(printf '%s\n' "${ratios[@]}" | sort -n -k1,1 | awk '{r[NR] = $1} END {print r[int((NR + 1) / 2)]}')
p99=$(printf '%s\n' "${ratios[@]}" | sort -n -k2,2 | awk '{p[NR] = $2} END {print p[int((NR + 1) / 2)]}')
if awk -v r="$rate" -v p="$p99" 'BEGIN {exit !(r < 0.90 || p > 1.10)}'; then failed=1; fi
echo "$([ "$failed" = 0 ] && echo PASS || echo FAIL)"
exit "$failed"
