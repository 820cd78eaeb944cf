#!/usr/bin/env bash
# Upload benchmark, run on demand: one 200 MiB document through POST /authdata/upload/:id/:name,
# in seconds against dd writing the same bytes into the same folder, and the service's peak memory
# before and after.
#   bench/upload.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
SIZE_MIB=200

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_extra_cleanup() {
  rm -rf "$SVC_DIR/uploads" "$WORK/upload.pdf"
}
bench_database bench-upload
mkdir -p "$SVC_DIR/uploads/file" "$SVC_DIR/spool"

secret=$(openssl rand -hex 32)
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cp "$BUILD_DIR/equipment-service" "$SVC_DIR/"
TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
    -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^FileMaxSize *=.*/FileMaxSize = $(( (SIZE_MIB + 1) << 20 ))/" \
    "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
(cd "$SVC_DIR" && TMPDIR="$SVC_DIR/spool" exec ./equipment-service >"$WORK/service.out" 2>"$WORK/service.err") &
svc_pid=$!
for _ in $(seq 1 100); do
  curl -s -o /dev/null "http://127.0.0.1:$http_port/" && break
  sleep 0.1
done
peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status"; }

head -c "$((SIZE_MIB << 20))" /dev/urandom >"$WORK/upload.pdf"
sync
before=$(peak_mb)
start=$(date +%s.%N)
answer=$(curl -s --max-time 300 -H "token: $TOKEN" -F "file=@$WORK/upload.pdf" \
  "http://127.0.0.1:$http_port/authdata/upload/1/bench")
service_s=$(echo "$(date +%s.%N) - $start" | bc)
after=$(peak_mb)
grep -q '"filename"' <<<"$answer" || { echo "upload failed: $answer" >&2; exit 1; }

start=$(date +%s.%N)
dd if="$WORK/upload.pdf" of="$SVC_DIR/uploads/file/dd.bin" bs=1M status=none
dd_s=$(echo "$(date +%s.%N) - $start" | bc)

echo "upload of $SIZE_MIB MiB: ${service_s}s; dd: ${dd_s}s; rate ratio $(echo "scale=2; $dd_s / $service_s" | bc) (target at least 0.5)"
echo "service peak memory: ${before} MB before, ${after} MB after (target: growth under 50 MB)"
