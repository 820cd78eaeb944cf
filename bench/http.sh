#!/usr/bin/env bash
# Requests per second and p99 latency of the HTTP layer, side by side with nginx serving the same
# file: a static file and the OPTIONS answer at 64 connections. Runs on demand, not in CI.
#   bench/http.sh [seconds per run, default 10]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DUR=${1:-10}
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
command -v wrk >/dev/null || apt-get install -y -qq wrk >/dev/null
command -v nginx >/dev/null || apt-get install -y -qq nginx-light >/dev/null || apt-get install -y -qq nginx >/dev/null
"$ROOT/scripts/build.sh" >/dev/null

WORK=$(mktemp -d)
cleanup() {
  [ -n "${SVC:-}" ] && kill "$SVC" 2>/dev/null || true
  [ -f "$WORK/nginx.pid" ] && kill "$(cat "$WORK/nginx.pid")" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
SVC_PORT=$(port)
NGX_PORT=$(port)

# The service, copied with a configuration of its own; the database is not needed here.
APP="$WORK/app"
mkdir -p "$APP/conf" "$APP/dist/static"
cp "$BUILD_DIR/equipment-service" "$APP/"
head -c 4096 /dev/urandom | base64 >"$APP/dist/static/app.js"
cat >"$APP/conf/app.ini" <<INI
[app]
RuntimeRootPath = runtime/
LogSavePath = logs/
LogSaveName = log
LogFileExt = log
TimeFormat = 20060102
[server]
RunMode = release
HttpPort = $SVC_PORT
ServerName = equipment-bench
[database]
User = nobody
Host = 127.0.0.1:1
Name = none
INI
"$APP/equipment-service" >"$WORK/service.log" 2>&1 &
SVC=$!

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
    listen 127.0.0.1:$NGX_PORT;
    root $APP/dist;
    location / { if (\$request_method = OPTIONS) { return 200 '"Options Request!"'; } }
  }
}
NGX
nginx -c "$WORK/nginx.conf" -g 'daemon on;'

for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$SVC_PORT/static/app.js" >/dev/null && break; sleep 0.1; done

# wrk prints latency percentiles with --latency; pick requests/s and the 99% line.
measure() {  # url method
  local script=""
  if [ "$2" = OPTIONS ]; then
    script="$WORK/options.lua"
    echo 'wrk.method = "OPTIONS"; wrk.headers["Origin"] = "http://bench"' >"$script"
  fi
  wrk -t 4 -c 64 -d "${DUR}s" --latency ${script:+-s "$script"} "$1" >"$WORK/wrk.out"
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' "$WORK/wrk.out")
  p99=$(awk '$1=="99%" {print $2}' "$WORK/wrk.out")
  echo "$rps $p99"
}

printf '%-14s %12s %10s %12s %10s %8s\n' case ours_rps ours_p99 nginx_rps nginx_p99 ratio
for c in static options; do
  if [ $c = static ]; then path=/static/app.js; m=GET; else path=/authdata/GetDataByName; m=OPTIONS; fi
  read -r our_rps our_p99 < <(measure "http://127.0.0.1:$SVC_PORT$path" $m)
  read -r ngx_rps ngx_p99 < <(measure "http://127.0.0.1:$NGX_PORT$path" $m)
  ratio=$(python3 -c "print(f'{$our_rps/$ngx_rps:.2f}')")
  printf '%-14s %12s %10s %12s %10s %8s\n' $c "$our_rps" "$our_p99" "$ngx_rps" "$ngx_p99" "$ratio"
done
