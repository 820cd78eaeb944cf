#!/usr/bin/env bash
# Data-API benchmark, run on demand: POST /authdata/GetDataByName against a table of 100 000 rows,
# for a page of 20 rows with its count query and for a single-row read by key, with the statement
# cache on and off, at 64 and 8 connections; side by side, mysqlslap runs the statement sequence
# that the service issues per request with the same concurrency. CACHES names the statement-cache
# settings to run, in order. CPU columns: milliseconds of processor time per answered request, of
# the service and of its database, during the wrk run.
# A second table puts the service side by side with the Node.js and Go peers of the same endpoint
# (../shared/peers, same token, body and database, same answer bytes checked with cmp), REPS times,
# the order of the three turned round each time; PEERS="" leaves it out.
# BASE_BUILD names another build folder of the service (e.g. of the main branch): the first table
# then runs its equipment-service too, beside this build's, each row of both in the same run.
#   DURATION=10 CACHES=true PEERS="node go" REPS=2 bench/data_api.sh
#   BASE_BUILD=/path/to/main/build PEERS="" bench/data_api.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DURATION=${DURATION:-10}    # seconds of each wrk run
SLAP_REQUESTS=${SLAP_REQUESTS:-64000}  # statement sequences of each mysqlslap run
ROWS=100000
CACHES=${CACHES:-true false}
PEERS=${PEERS-node go}
REPS=${REPS:-2}
WARMUP=${WARMUP:-2}  # seconds of wrk against each server before each case is measured
PEER_SRC=${PEER_SRC:-$ROOT/../shared/peers}
BASE_BUILD=${BASE_BUILD:-}

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service >/dev/null

source "$ROOT/bench/lib.sh"
bench_database bench-data-api

sql() { mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment "$@"; }
bench_item_table "$ROWS"

PAGE_SQL="SELECT id, cat, name, qty, price, updated FROM bench_item WHERE cat = '7' ORDER BY id"
ROW_SQL="SELECT id, cat, name, qty, price, updated FROM bench_item WHERE id = '12345'"
LOOKUP="SELECT sqlstr,params FROM apisql WHERE sqlname = 'NAME' AND ENABLE>0"
PAGE_BODY='{"name":"benchPage","offset":3,"pagecount":20,"returntype":"map","parammaps":{"cat":"7"}}'
ROW_BODY='{"name":"benchRow","parammaps":{"id":"12345"}}'

secret=$(openssl rand -hex 32)
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
[ -z "$BASE_BUILD" ] || cp "$BASE_BUILD/equipment-service" "$SVC_DIR/equipment-service.base"
cp "$BUILD_DIR/equipment-service" "$SVC_DIR/equipment-service.this"
TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
export TOKEN

cat >"$WORK/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["token"] = os.getenv("TOKEN")
wrk.body = os.getenv("BODY")
LUA

# Starts the service with the statement cache on or off ($1), of this build or the base one ($2).
start_service() {
  cp "$SVC_DIR/equipment-service.${2:-this}" "$SVC_DIR/equipment-service"
  sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
      -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^CacheApiSql *=.*/CacheApiSql = $1/" \
      -e "s/^NoAuth *=.*/NoAuth = 0/" "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
  (cd "$SVC_DIR" && exec ./equipment-service >"$WORK/service.out" 2>"$WORK/service.err") &
  svc_pid=$!
  bench_wait_answering "$http_port" && return 0
  echo "the service did not start, see $WORK/service.err" >&2
  exit 1
}

stop_service() {
  kill -TERM "$svc_pid" 2>/dev/null || true
  wait "$svc_pid" 2>/dev/null || true
  svc_pid=""
}

# Processor time of a process so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
TICKS=$(getconf CLK_TCK)
db_pid() { cat "$DB_DIR/mysqld.pid"; }

# A process and its children (the Node peer runs one worker process per core).
tree_pids() { echo "$1"; pgrep -P "$1" || true; }
tree_ticks() {
  local t=0 p
  for p in $(tree_pids "$1"); do t=$((t + $(cpu_ticks "$p"))); done
  echo "$t"
}
# Peak resident memory of a process and its children, summed, in MB.
tree_peak_mb() {
  local p
  for p in $(tree_pids "$1"); do awk '/VmHWM/ {print $2}' "/proc/$p/status"; done |
    awk '{kb += $1} END {printf "%.1f", kb / 1024}'
}
peak_mb() { tree_peak_mb "$svc_pid"; }

# Prints "requests/s p50 p99 ms/request database-ms/request" of one wrk run against the server
# on port $1 whose process (tree) is $2.
run_wrk_at() {
  local port=$1 pid=$2 conns=$3 body=$4 out svc0 db0 svc1 db1
  svc0=$(tree_ticks "$pid"); db0=$(cpu_ticks "$(db_pid)")
  out=$(BODY="$body" wrk -t "$(( conns < 8 ? conns : 8 ))" -c "$conns" -d "${DURATION}s" --latency \
        -s "$WORK/post.lua" "http://127.0.0.1:$port/authdata/GetDataByName")
  if grep -q "Non-2xx" <<<"$out"; then echo "wrk saw failed answers:" >&2; echo "$out" >&2; exit 1; fi
  svc1=$(tree_ticks "$pid"); db1=$(cpu_ticks "$(db_pid)")
  awk -v s="$((svc1 - svc0))" -v d="$((db1 - db0))" -v t="$TICKS" \
    '/requests in/ {n=$1} /Requests\/sec/ {r=$2} $1=="50%" {p50=$2} $1=="99%" {p99=$2}
     END {if (n == 0) n = 1; printf "%s %s %s %.3f %.3f\n", r, p50, p99, s * 1000 / t / n, d * 1000 / t / n}' <<<"$out"
}
run_wrk() { run_wrk_at "$http_port" "$svc_pid" "$@"; }

# Prints the requests/s of mysqlslap running the statement sequence of one request.
run_slap() {
  local conns=$1 seq=$2 n out
  n=$(awk -F';' '{print NF - 1}' <<<"$seq")
  out=$(mysqlslap --no-defaults -h127.0.0.1 -P"$db_port" -uequipment -p"$db_pw" --create-schema=equipment \
        --no-drop --concurrency="$conns" --iterations=1 --number-of-queries=$(( n * SLAP_REQUESTS )) \
        --delimiter=";" --query="$seq" 2>&1)
  awk -v n="$n" '/Average number of seconds/ {s=$(NF-1)} /Number of clients/ {c=$(NF)} /queries per client/ {q=$(NF)}
       END {if (s > 0) printf "%.0f", c * q / n / s; else print "?"}' <<<"$out"
}

answer_of() {
  curl -s -H "token: $TOKEN" -H 'Content-Type: application/json' -d "$2" "http://127.0.0.1:$1/authdata/GetDataByName"
}

check_answer() {
  local answer
  answer=$(answer_of "$http_port" "$1")
  if ! grep -q '"code":200' <<<"$answer" || ! grep -q '"list":\[' <<<"$answer"; then
    echo "unexpected answer: $answer" >&2
    exit 1
  fi
}

builds=(this)
[ -z "$BASE_BUILD" ] || builds=(base this)
declare -A rate=()
label() { [ -z "$BASE_BUILD" ] || printf '%-5s ' "$1"; }
label build
printf '%-6s %-5s %5s | %10s %9s %9s | %11s %6s | %7s %7s | %7s\n' cache case conns "service/s" p50 p99 \
  "mysqlslap/s" ratio "svc ms" "db ms" "peak MB"
for cache in $CACHES; do
  for build in "${builds[@]}"; do
    start_service "$cache" "$build"
    for case in page row; do
      if [ "$case" = page ]; then body=$PAGE_BODY; stmt_sql="$PAGE_SQL"; name=benchPage; else body=$ROW_BODY; stmt_sql="$ROW_SQL"; name=benchRow; fi
      check_answer "$body"
      seq=""
      [ "$cache" = false ] && seq+="${LOOKUP/NAME/$name};"
      if [ "$case" = page ]; then seq+="SELECT COUNT(*) as count FROM ($stmt_sql) a;$stmt_sql LIMIT 40,20;"; else seq+="$stmt_sql;"; fi
      seq+="COMMIT;"
      for conns in 64 8; do
        read -r rps p50 p99 svc_ms db_ms < <(run_wrk "$conns" "$body")
        slap=$(run_slap "$conns" "$seq")
        ratio=$(awk -v a="$rps" -v b="$slap" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "?"}')
        rate["$build $cache $case $conns"]=$rps
        label "$build"
        printf '%-6s %-5s %5s | %10s %9s %9s | %11s %6s | %7s %7s | %7s\n' "$cache" "$case" "$conns" "$rps" "$p50" "$p99" \
          "$slap" "$ratio" "$svc_ms" "$db_ms" "$(peak_mb)"
      done
    done
    stop_service
  done
done
if [ -n "$BASE_BUILD" ]; then
  echo
  for cache in $CACHES; do for case in page row; do for conns in 64 8; do
    printf 'this/base %-6s %-5s %5s  %s\n' "$cache" "$case" "$conns" \
      "$(awk -v a="${rate[this $cache $case $conns]}" -v b="${rate[base $cache $case $conns]}" 'BEGIN {if (b > 0) printf "%.3f", a / b; else print "?"}')"
  done; done; done
fi

[ -n "$PEERS" ] || exit 0

# ---- side by side with the peers ----
peer_go() {
  local dir="$BUILD_DIR/bench-peer-go" sum
  sum=$(sha256sum "$PEER_SRC/go/main.go" | cut -c1-16)
  if [ ! -x "$dir/peer-$sum" ]; then
    command -v go >/dev/null || apt-get install -y -qq golang-go golang-github-go-sql-driver-mysql-dev >/dev/null
    rm -rf "$dir" && mkdir -p "$dir" && cp "$PEER_SRC/go/main.go" "$dir/"
    (cd "$dir" && GO111MODULE=off GOPATH=/usr/share/gocode go build -o "peer-$sum" main.go)
  fi
  echo "$dir/peer-$sum"
}
peer_node() {
  local dir="$BUILD_DIR/bench-peer-node"
  if ! cmp -s "$PEER_SRC/node/package.json" "$dir/package.json" || [ ! -d "$dir/node_modules" ]; then
    rm -rf "$dir" && mkdir -p "$dir" && cp "$PEER_SRC/node/package.json" "$dir/"
    (cd "$dir" && npm install --no-audit --no-fund --silent >/dev/null)
  fi
  cp "$PEER_SRC/node/server.js" "$dir/"
  echo "$dir/server.js"
}

declare -A peer_pid peer_port
start_peer() {
  local name=$1 cache=$2 program port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  if [ "$name" = go ]; then program=$(peer_go); else program=$(peer_node); fi
  local -a cmd=("$program")
  [ "$name" = node ] && cmd=(node "$program")
  mkdir -p "$WORK/peer-$name"
  (cd "$WORK/peer-$name" && PORT=$port DB_HOST=127.0.0.1 DB_PORT=$db_port DB_USER=equipment DB_PASSWORD=$db_pw \
     DB_NAME=equipment JWT_SECRET=$secret CACHE_APISQL=$([ "$cache" = true ] && echo 1 || echo 0) \
     LOG_FILE="$WORK/peer-$name/peer.log" exec "${cmd[@]}" >"$WORK/peer-$name/out" 2>"$WORK/peer-$name/err") &
  peer_pid[$name]=$!
  peer_port[$name]=$port
  bench_wait_answering "$port" && return 0
  echo "the $name peer did not start, see $WORK/peer-$name/err" >&2
  exit 1
}
stop_peers() {
  local name
  for name in "${!peer_pid[@]}"; do kill -TERM "${peer_pid[$name]}" 2>/dev/null || true; wait "${peer_pid[$name]}" 2>/dev/null || true; done
  peer_pid=()
}
bench_extra_cleanup() { stop_peers; }

# The peers must give the service's answer byte for byte.
same_answers() {
  local body=$1 name
  answer_of "$http_port" "$body" >"$WORK/answer.svc"
  for name in $PEERS; do
    answer_of "${peer_port[$name]}" "$body" >"$WORK/answer.$name"
    cmp -s "$WORK/answer.svc" "$WORK/answer.$name" || { echo "the $name peer answers otherwise: $WORK/answer.$name" >&2; exit 1; }
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "?"}'; }

echo
printf '%-6s %-5s %5s %3s | %9s' cache case conns rep "service/s"
for name in $PEERS; do printf ' %9s' "$name/s"; done
for name in $PEERS; do printf ' %8s' "vs $name"; done
printf ' %8s' "vs best"
printf ' | %-20s | %-20s\n' "CPU ms/req svc:${PEERS// /:}" "peak MB svc:${PEERS// /:}"
for cache in $CACHES; do
  start_service "$cache"
  for name in $PEERS; do start_peer "$name" "$cache"; done
  for case in page row; do
    if [ "$case" = page ]; then body=$PAGE_BODY; else body=$ROW_BODY; fi
    same_answers "$body"
    for port in "$http_port" "${peer_port[@]}"; do
      BODY="$body" wrk -t 8 -c 64 -d "${WARMUP}s" -s "$WORK/post.lua" "http://127.0.0.1:$port/authdata/GetDataByName" >/dev/null
    done
    for conns in 64 8; do
      for rep in $(seq 1 "$REPS"); do
        # The order of the runs turns round with each repetition.
        order=(svc $PEERS)
        for _ in $(seq 2 "$rep"); do order=("${order[@]:1}" "${order[0]}"); done
        declare -A rps=() cpu=()
        for who in "${order[@]}"; do
          if [ "$who" = svc ]; then port=$http_port pid=$svc_pid; else port=${peer_port[$who]} pid=${peer_pid[$who]}; fi
          read -r r _ _ c _ < <(run_wrk_at "$port" "$pid" "$conns" "$body")
          rps[$who]=$r cpu[$who]=$c
        done
        printf '%-6s %-5s %5s %3s | %9s' "$cache" "$case" "$conns" "$rep" "${rps[svc]}"
        for name in $PEERS; do printf ' %9s' "${rps[$name]}"; done
        best=0
        for name in $PEERS; do
          printf ' %8s' "$(ratio "${rps[svc]}" "${rps[$name]}")"
          best=$(awk -v a="$best" -v b="${rps[$name]}" 'BEGIN {print (b > a ? b : a)}')
        done
        printf ' %8s' "$(ratio "${rps[svc]}" "$best")"
        cpus=${cpu[svc]} peaks=$(peak_mb)
        for name in $PEERS; do cpus+=":${cpu[$name]}" peaks+=":$(tree_peak_mb "${peer_pid[$name]}")"; done
        printf ' | %-20s | %-20s\n' "$cpus" "$peaks"
      done
    done
  done
  stop_peers
  stop_service
done
