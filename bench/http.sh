#!/usr/bin/env bash
# Requests per second, p99 latency and processor time per request of the HTTP layer, side by side
# with nginx serving the same file: a static file and the OPTIONS answer at 64 connections. The
# servers take turns for ROUNDS rounds (default 3); each figure is the median over the rounds and
# the ratio is the median of the rounds' ratios to nginx. BASE_BIN, when set, is another build of
# the service (the one from main, say) measured in the same turns. Runs on demand, not in CI.
#   [ROUNDS=n] [BASE_BIN=path] bench/http.sh [seconds per run, default 10]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DUR=${1:-10}
ROUNDS=${ROUNDS:-3}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
command -v wrk >/dev/null || apt-get install -y -qq wrk >/dev/null
command -v nginx >/dev/null || apt-get install -y -qq nginx-light >/dev/null || apt-get install -y -qq nginx >/dev/null
"$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"

WORK=$(mktemp -d)
chmod 755 "$WORK"  # nginx workers run as another user
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A service folder with a configuration of its own; the database is not needed here.
# start_service name binary: sets PORT_<name> and PID_<name>.
start_service() {
  local app="$WORK/$1" p
  p=$(port)
  mkdir -p "$app/conf" "$app/dist"
  ln -s "$WORK/dist/static" "$app/dist/static"
  cp "$2" "$app/equipment-service"
  bench_config_without_database "HttpPort = $p" "ServerName = equipment-bench" >"$app/conf/app.ini"
  (cd "$app" && exec ./equipment-service >"$WORK/$1.log" 2>&1) &
  PIDS+=($!)
  printf -v "PID_$1" %s $!
  printf -v "PORT_$1" %s "$p"
  for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$p/static/app.js" >/dev/null && return; sleep 0.1; done
  echo "the service $1 did not start, see $WORK/$1.log" >&2
  exit 1
}

mkdir -p "$WORK/dist/static"
head -c 4096 /dev/urandom | base64 >"$WORK/dist/static/app.js"
SERVERS=(ours)
start_service ours "$BUILD_DIR/equipment-service"
if [ -n "${BASE_BIN:-}" ]; then
  SERVERS+=(base)
  start_service base "$BASE_BIN"
fi

PORT_nginx=$(port)
cat >"$WORK/nginx.conf" <<NGX
worker_processes auto;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  types { application/javascript js; }
  client_body_temp_path $WORK/ngx-body;
  proxy_temp_path $WORK/ngx-proxy;
  fastcgi_temp_path $WORK/ngx-fcgi;
  uwsgi_temp_path $WORK/ngx-uwsgi;
  scgi_temp_path $WORK/ngx-scgi;
  server {
    listen 127.0.0.1:$PORT_nginx;
    root $WORK/dist;
    location / { if (\$request_method = OPTIONS) { return 200 '"Options Request!"'; } }
  }
}
NGX
nginx -c "$WORK/nginx.conf" -g 'daemon on;'
SERVERS+=(nginx)
for _ in $(seq 1 50); do [ -s "$WORK/nginx.pid" ] && break; sleep 0.1; done

TICKS=$(getconf CLK_TCK)
# Processor time so far, in clock ticks, of a service or of nginx with its workers.
cpu_ticks() {
  local pids
  if [ "$1" = nginx ]; then
    local master
    master=$(cat "$WORK/nginx.pid")
    pids="$master $(pgrep -P "$master" | tr '\n' ' ')"
  else
    local var="PID_$1"
    pids=${!var}
  fi
  for p in $pids; do awk '{print $14 + $15}' "/proc/$p/stat"; done | awk '{s += $1} END {print s}'
}

echo 'wrk.method = "OPTIONS"; wrk.headers["Origin"] = "http://bench"' >"$WORK/options.lua"
# Prints "requests/s p99 processor-microseconds/request" of one run: server case.
measure() {
  local port_var="PORT_$1" path script="" c0 c1
  if [ "$2" = options ]; then path=/authdata/GetDataByName; script="$WORK/options.lua"; else path=/static/app.js; fi
  c0=$(cpu_ticks "$1")
  wrk -t 4 -c 64 -d "${DUR}s" --latency ${script:+-s "$script"} "http://127.0.0.1:${!port_var}$path" >"$WORK/wrk.out"
  c1=$(cpu_ticks "$1")
  if grep -q "Non-2xx" "$WORK/wrk.out"; then echo "$1 gave failed answers:" >&2; cat "$WORK/wrk.out" >&2; exit 1; fi
  awk -v c="$((c1 - c0))" -v t="$TICKS" '/requests in/ {n=$1} /Requests\/sec/ {r=$2} $1=="99%" {p99=$2}
       END {if (n == 0) n = 1; printf "%s %s %.1f\n", r, p99, c * 1e6 / t / n}' "$WORK/wrk.out"
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for c in static options; do
  for r in $(seq 1 "$ROUNDS"); do
    for s in "${SERVERS[@]}"; do echo "$r $s $(measure "$s" "$c")"; done
  done >"$WORK/$c.runs"
done

# Per case and server: median requests/s, p99, processor us/request and ratio of requests/s to nginx.
printf '%-8s %-6s %10s %9s %8s %9s\n' case server rps p99 cpu_us ratio
for c in static options; do
  for s in "${SERVERS[@]}"; do
    rps=$(awk -v s="$s" '$2 == s {print $3}' "$WORK/$c.runs" | median)
    p99=$(awk -v s="$s" '$2 == s {print $4}' "$WORK/$c.runs" | sort -V | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
    cpu=$(awk -v s="$s" '$2 == s {print $5}' "$WORK/$c.runs" | median)
    ratio=$(awk -v s="$s" '$2 == "nginx" {n[$1] = $3} $2 == s {o[$1] = $3} END {for (r in o) printf "%.3f\n", o[r] / n[r]}' \
            "$WORK/$c.runs" | median)
    printf '%-8s %-6s %10s %9s %8s %9.2f\n' $c $s "$rps" "$p99" "$cpu" "$ratio"
  done
done
