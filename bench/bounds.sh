#!/usr/bin/env bash
# Memory bounds, run on demand: each row sends one input to a freshly started service and prints
# the service's peak memory (VmHWM, fresh per row since the service is restarted), its memory
# after a short idle (VmRSS), the seconds of the slowest answer, and the answers' statuses with
# their first bytes. A row passes when the peak stays under its target (default BodyMemoryLimit
# plus 128 MB) and every answer came within its deadline.
#   bench/bounds.sh [ROW...]        (default: every row of the table)
#
# Adding a row: write a function that sends its input to http://127.0.0.1:$http_port (the token
# of a logged-in user is in $TOKEN, a folder for inputs in $INPUTS) and prints one line per answer
# ("status seconds first-bytes", as post_file and post_parallel print them); then add "name|target MB or empty|function" to ROWS.
# A target "+N" bounds the peak's growth over the memory before the row instead (plus the MB a
# row function writes to $WORK/row_extra, such as its answer's size); a fourth field "M" also
# bounds the memory 10 s after the last answer to M MB over the memory before the row.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DB_CONNECT_TIMEOUT=10 DB_READ_TIMEOUT=30 DB_WRITE_TIMEOUT=30
BODY_MEMORY_MB=512  # BodyMemoryLimit of the template
DEADLINE=60         # ReadTimeout and WriteTimeout of the template, seconds
IDLE=5              # seconds after the last answer before VmRSS is read
THUMB_TARGET=$((512 + 128))  # ThumbnailMemoryLimit of the template plus 128 MB

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service bench_thumbnails >/dev/null
source "$ROOT/bench/lib.sh"
bench_database bench-bounds
INPUTS="$WORK/inputs"
mkdir -p "$INPUTS"

# --- helpers for rows ---
# POSTs a file; prints "status seconds first-bytes" (at most 60 bytes of the answer).
post_file() {  # path file [curl options...]
  local path=$1 file=$2 out took
  shift 2
  out=$(mktemp -p "$WORK")
  took=$(curl -s -o "$out" -w '%{http_code} %{time_total}' --max-time "$DEADLINE" -H 'Content-Type: application/json' \
    "$@" --data-binary "@$file" "http://127.0.0.1:$http_port$path") || true
  answer_line "${took:-000 $DEADLINE}" "$out"
  rm -f "$out"
}
# Whole characters only: the loop that prints the rows drops a line that ends in part of one.
answer_line() { printf '%s %s\n' "$1" "$(head -c 60 "$2" | tr -d '\n' | iconv -c -f UTF-8 -t UTF-8 2>/dev/null)"; }
# A file of `n` copies of `item` joined by commas between `open` and `close`, made once.
joined_file() {  # name open item n close
  local file="$INPUTS/$1"
  [ -f "$file" ] || python3 - "$file" "$2" "$3" "$4" "$5" <<'PY'
import sys
path, open_, item, n, close = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
with open(path, "w") as f:
    f.write(open_)
    f.write(",".join([item] * n))
    f.write(close)
PY
  echo "$file"
}
parammaps_60mb() { joined_file parammaps_60mb '{"name":"x","parammaps":{"x":[' '{}' 20000000 ']}}'; }
# Sends the same file `count` times at once; one line per status: how many, the slowest, the
# first bytes of one of them.
post_parallel() {  # count path file [curl options...]
  local count=$1 path=$2 file=$3 i
  shift 3
  for i in $(seq 1 "$count"); do post_file "$path" "$file" "$@" >"$WORK/parallel.$i" & done
  wait
  for i in $(seq 1 "$count"); do cat "$WORK/parallel.$i"; done |
    awk '{s = $1; t = $2; line = $0; sub(/^[^ ]+ [^ ]+ ?/, "", line)
          n[s]++; if (t > m[s]) m[s] = t; if (!(s in f)) f[s] = line}
         END {for (s in n) printf "%s %s %dx %s\n", s, m[s], n[s], f[s]}'
}

# POSTs a multipart form; prints "status seconds first-bytes" like post_file.
post_form() {  # path [curl options...]
  local path=$1 out took
  shift
  out=$(mktemp -p "$WORK")
  took=$(curl -s -o "$out" -w '%{http_code} %{time_total}' --max-time "$DEADLINE" -H "token: $TOKEN" \
    "$@" "http://127.0.0.1:$http_port$path") || true
  answer_line "${took:-000 $DEADLINE}" "$out"
  rm -f "$out"
}
# Uploads every picture named at once as pictures to thumbnail; one line per status as post_parallel.
upload_pictures() {  # file...
  local i=0 f
  mkdir -p "$SVC_DIR/uploads/images" "$SVC_DIR/uploads/thumbnail"
  for f in "$@"; do
    i=$((i + 1))
    post_form /authdata/uploaderimage -H 'optname: eqpic' -F "file=@$f" >"$WORK/upload.$i" &
  done
  wait
  for f in $(seq 1 "$i"); do cat "$WORK/upload.$f"; done |
    awk '{s = $1; t = $2; line = $0; sub(/^[^ ]+ [^ ]+ ?/, "", line)
          n[s]++; if (t > m[s]) m[s] = t; if (!(s in f)) f[s] = line}
         END {for (s in n) printf "%s %s %dx %s\n", s, m[s], n[s], f[s]}'
}
# Six 10000 x 10000 progressive JPEGs (4:2:0, or 4:4:4 with "444"), made once.
six_progressive() {  # [444]
  local dir="$INPUTS/progressive${1:-}" i
  if [ ! -f "$dir/p6.jpg" ]; then
    mkdir -p "$dir"
    for i in 1 2 3 4 5 6; do "$BUILD_DIR/bench_thumbnails" progressive "$dir/p$i.jpg" $((100 + i)) ${1:-} & done
    wait
  fi
  printf '%s\n' "$dir"/p?.jpg
}
# A flat picture made once by the vips command.
flat_picture() {  # name width height
  local file="$INPUTS/$1"
  [ -f "$file" ] || vips black "$file" "$2" "$3"
  echo "$file"
}
# The shared-string workbook: one 1 MiB string behind 1000 cells in each of `rows` rows.
bomb_workbook() {  # rows
  local file="$INPUTS/bomb$1.xlsx"
  [ -f "$file" ] || python3 "$ROOT/bench/make_bomb_xlsx.py" "$file" 1048576 1000 "$1"
  echo "$file"
}
import_workbook() {  # file
  post_form /authdata/ImportExcel -F "file=@$1" -F name=importEquipmentDemo -F sheetname=Sheet1 \
    -F importParams=code,name,pasture,department
}

# 400 000 rows of four short columns and the statement benchRows on them, made once.
rows_table() {
  [ -f "$INPUTS/rows_table" ] && return
  mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment <<SQL
CREATE TABLE bench_rows (id INT PRIMARY KEY, code VARCHAR(20), name VARCHAR(20), qty INT);
SET SESSION max_recursive_iterations = 1000000;
INSERT INTO bench_rows
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 400000)
  SELECT n, CONCAT('EQ-', n), CONCAT('part-', n MOD 1000), n MOD 997 FROM s;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchRows', 'SELECT id, code, name, qty FROM bench_rows ORDER BY id', '', 1);
SQL
  touch "$INPUTS/rows_table"
}
# A workbook of one sheet with a header and two rows, made once.
small_workbook() {
  local file="$INPUTS/small.xlsx"
  [ -f "$file" ] || python3 "$ROOT/bench/make_small_xlsx.py" "$file"
  echo "$file"
}

# --- rows ---
row_openapi_parammaps() { post_file /openapi/GetDataByName "$(parammaps_60mb)"; }
row_authdata_parammaps() { post_file /authdata/GetDataByName "$(parammaps_60mb)" -H "token: $TOKEN"; }
row_exec_nodes() {
  local file
  file=$(joined_file exec_nodes '{"common":{},"data":[' '{"name":"n"}' 2500000 ']}')
  post_file /authdata/ExecDataByConfig "$file" -H "token: $TOKEN"
}
row_parallel_60mib() {
  local file
  file=$(joined_file parallel_60mib '{"name":"x","parammaps":{"x":"' 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' 1000000 '"}}')
  post_parallel 20 /openapi/GetDataByName "$file"
}
row_thumbs_six() { mapfile -t files < <(six_progressive); upload_pictures "${files[@]}"; }
row_thumbs_six_444() { mapfile -t files < <(six_progressive 444); upload_pictures "${files[@]}"; }
row_thumb_one() { upload_pictures "$(six_progressive | head -n 1)"; }
row_thumb_wide_png() { upload_pictures "$(flat_picture wide.png 999999 100)"; }
row_thumb_gif() { upload_pictures "$(flat_picture square.gif 8000 8000)"; }
row_bomb_one_row() { import_workbook "$(bomb_workbook 1)"; }
row_bomb_300_rows() { import_workbook "$(bomb_workbook 300)"; }
# Documents that fit the per-request limit, many at once: what the service keeps afterwards.
row_parallel_fitting() {
  local file
  file=$(joined_file fitting '{"name":"getUserOPEN","parammaps":{"x":[' '{"a":1}' 120000 ']}}')
  post_parallel 20 /openapi/GetDataByName "$file"
}

row_exec_rows_four() {
  local file="$INPUTS/exec_rows.json"
  rows_table
  echo '{"common":{"returnmap":1},"data":[{"name":"benchRows","type":"sm","parammaps":{}}]}' >"$file"
  post_parallel 4 /authdata/ExecDataByConfig "$file" -H "token: $TOKEN"
}
row_read_rows_all() {
  local file="$INPUTS/read_rows.json" out took
  rows_table
  echo '{"name":"benchRows","offset":1,"pagecount":0}' >"$file"
  out=$(mktemp -p "$WORK")
  took=$(curl -s -o "$out" -w '%{http_code} %{time_total}' --max-time "$DEADLINE" -H 'Content-Type: application/json' \
    -H "token: $TOKEN" --data-binary "@$file" "http://127.0.0.1:$http_port/authdata/GetDataByName") || true
  echo $(( $(stat -c %s "$out") / 1048576 + 1 )) >"$WORK/row_extra"
  answer_line "${took:-000 $DEADLINE}" "$out"
  rm -f "$out"
}
row_import_params_24mib() {
  local names="$INPUTS/import_params_24mib"
  [ -f "$names" ] || head -c $((24 << 20)) /dev/zero | tr '\0' ',' >"$names"
  post_form /authdata/ImportExcel -F "file=@$(small_workbook)" -F name=importEquipmentDemo -F sheetname=Sheet1 \
    -F "importParams=<$names"
}

ROWS=(
  "openapi parammaps 60 MB||row_openapi_parammaps"
  "authdata parammaps 60 MB||row_authdata_parammaps"
  "ExecDataByConfig 2.5M nodes||row_exec_nodes"
  "20 parallel 60 MiB bodies||row_parallel_60mib"
  "20 parallel fitting docs||row_parallel_fitting"
  "thumbnail 10000² progressive|$THUMB_TARGET|row_thumb_one"
  "thumbnails 6x 10000² at once|$THUMB_TARGET|row_thumbs_six"
  "thumbnails 6x 10000² 4:4:4|$THUMB_TARGET|row_thumbs_six_444"
  "thumbnail 999999x100 PNG|$THUMB_TARGET|row_thumb_wide_png"
  "thumbnail 8000x8000 GIF|$THUMB_TARGET|row_thumb_gif"
  "shared strings, 1 row||row_bomb_one_row"
  "shared strings, 300 rows||row_bomb_300_rows"
  "ExecDataByConfig 4x 400k rows||row_exec_rows_four|64"
  "GetDataByName 400k rows all|+64|row_read_rows_all"
  "importParams 24 MiB|+64|row_import_params_24mib"
)

kb_of() { awk -v k="$1:" '$1 == k {print $2}' "/proc/$svc_pid/status"; }
restart_service() {
  if [ -n "$svc_pid" ]; then kill -TERM "$svc_pid" 2>/dev/null || true; wait "$svc_pid" 2>/dev/null || true; fi
  svc_pid=""
  bench_start_service
}

failed=0
printf '%-30s %8s %8s %8s %7s  %s\n' row target_MB peak_MB idle_MB seconds answers
for spec in "${ROWS[@]}"; do
  IFS='|' read -r name target fn idle_bound <<<"$spec"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx -- "$fn"; then continue; fi
  target=${target:-$((BODY_MEMORY_MB + 128))}
  restart_service
  rm -f "$WORK/row_extra"
  before=$(( $(kb_of VmRSS) / 1024 ))
  answers=$("$fn")
  seconds=$(awk '{if ($2 > m) m = $2} END {printf "%.1f", m}' <<<"$answers")
  if [ "${target#+}" != "$target" ]; then target=$((before + ${target#+} + $(cat "$WORK/row_extra" 2>/dev/null || echo 0))); fi
  sleep "$( [ -n "$idle_bound" ] && echo 10 || echo "$IDLE")"
  peak=$(( $(kb_of VmHWM) / 1024 ))
  idle=$(( $(kb_of VmRSS) / 1024 ))
  verdict=ok
  if [ -n "$idle_bound" ] && (( idle - before > idle_bound )); then verdict=FAIL; failed=1; fi
  if (( peak >= target )) || awk -v s="$seconds" -v d="$DEADLINE" 'BEGIN {exit !(s >= d)}' || grep -q '^000' <<<"$answers"; then
    verdict=FAIL
    failed=1
  fi
  first=1
  while IFS= read -r line; do
    if (( first )); then
      printf '%-30s %8s %8s %8s %7s  %s\n' "$name" "$target" "$peak" "$idle" "$seconds" "$line"
      first=0
    else
      printf '%-30s %8s %8s %8s %7s  %s\n' "" "" "" "" "" "$line"
    fi
  done <<<"$answers"
  printf '%-30s %s\n' "" "$verdict"
done
exit $failed
