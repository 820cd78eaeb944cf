#!/usr/bin/env bash
# Thumbnail benchmark, run on demand: the ratio table of bench_thumbnails (the service's path
# against vipsthumbnail), then six 10000 x 10000 progressive JPEGs uploaded at once to a fresh
# service, with its peak RSS against [server] ThumbnailMemoryLimit (512 MB) plus 128 MB; once with
# 4:2:0 chroma (each made in turn) and once with 4:4:4 (each past the limit alone, so copied).
#   bench/thumbnails.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service bench_thumbnails >/dev/null
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail missing (Debian package libvips-tools)" >&2; exit 1; }

"$BUILD_DIR/bench_thumbnails"

source "$ROOT/bench/lib.sh"
source "$ROOT/bench/thumbnail_uploads.sh"
bench_extra_cleanup() { rm -rf "$SVC_DIR/uploads" "$WORK/pictures"; }
bench_database bench-thumbnails
limit_mb=$(sed -n 's/^ThumbnailMemoryLimit *= *//p' "$ROOT/conf/app.ini.template")
echo
echo "| six progressive 10000 x 10000 at once | service peak RSS before MB | after MB | bound MB | thumbnails made | seconds |"
echo "|---|---|---|---|---|---|"
for chroma in 420 444; do
  mkdir -p "$SVC_DIR/uploads/images" "$SVC_DIR/uploads/thumbnail"
  thumbnail_make_six "$WORK/pictures" "$([ $chroma = 444 ] && echo 444)"
  bench_start_service
  peak_mb() { awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$svc_pid/status"; }
  before=$(peak_mb)
  start=$EPOCHREALTIME
  thumbnail_send_six "$http_port" "$WORK/pictures" || { echo "an upload failed" >&2; exit 1; }
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  after=$(peak_mb)
  # A thumbnail that was made is small; a copy has the picture's size.
  made=$(find "$SVC_DIR/uploads/thumbnail" -type f -size -200k | wc -l)
  echo "| $chroma | $before | $after | $((limit_mb + 128)) | $made of 6 | $seconds |"
  kill -TERM "$svc_pid"; wait "$svc_pid" 2>/dev/null || true; svc_pid=""
  rm -rf "$SVC_DIR/uploads" "$WORK/pictures"
done
