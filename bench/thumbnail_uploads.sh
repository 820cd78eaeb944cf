# Six 10000 x 10000 progressive JPEGs of flat colour uploaded at once (sourced; ROOT and BUILD_DIR
# set, bench_thumbnails built).
#   thumbnail_make_six DIR [444]     writes DIR/p1.jpg .. DIR/p6.jpg (4:2:0, or 4:4:4 chroma)
#   thumbnail_send_six PORT DIR      POSTs them to /authdata/uploaderimage at once (TOKEN set);
#                                    fails unless every answer names its stored file
thumbnail_make_six() {
  local dir=$1 chroma=${2:-} i
  mkdir -p "$dir"
  for i in 1 2 3 4 5 6; do
    "$BUILD_DIR/bench_thumbnails" progressive "$dir/p$i.jpg" $((100 + i)) $chroma &
  done
  wait
}
thumbnail_send_six() {
  local port=$1 dir=$2 i pids=() failed=0
  for i in 1 2 3 4 5 6; do
    curl -s --max-time 300 -H "token: $TOKEN" -F "file=@$dir/p$i.jpg" \
      "http://127.0.0.1:$port/authdata/uploaderimage" >"$dir/p$i.answer" &
    pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || failed=1; done
  for i in 1 2 3 4 5 6; do grep -q '"filename"' "$dir/p$i.answer" || failed=1; done
  return $failed
}
