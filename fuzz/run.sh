#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for SECONDS, several at
# once (half the cores). New corpus entries and crash files stay under build-fuzz/work/<target>/;
# the seeds in fuzz/corpus/<target>/ are only read. Inputs in fuzz/crashes/<target>/ are replayed
# before each run, and the summary names those that still crash.
#   fuzz/run.sh SECONDS [TARGET...]     TARGET: request_decode, multipart, ... (default: all)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
WORK="$BUILD_DIR/work"

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

# The project's own packages, then clang and its fuzzer runtime, which only this build needs.
"$ROOT/scripts/deps.sh"
missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "fuzz: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  if ! $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  # -O1 without NDEBUG: the library's own assertions stay in.
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" >/dev/null
fi
cmake --build "$BUILD_DIR" --target fuzz_targets -j "$(nproc)"

if [ $# -eq 0 ]; then
  set -- $(cd "$ROOT/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
fi
for t in "$@"; do
  [ -x "$BUILD_DIR/fuzz/${t}_fuzz" ] || { echo "fuzz: no target $t" >&2; exit 2; }
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Runs one target until its time is used up; after a crash it starts again from the corpus, so
# one fault does not end the run. Executions are summed over the runs.
fuzz_one() {
  local t=$1 dir="$WORK/$1"
  mkdir -p "$dir/corpus" "$dir/crashes" "$dir/earlier-crashes" "$dir/tmp"
  find "$dir/crashes" -type f -exec mv -t "$dir/earlier-crashes" {} +  # this run lists only its own
  # Inputs that once crashed the target are replayed first; those that still crash are listed.
  : >"$dir/still-crashing"
  for f in "$ROOT/fuzz/crashes/$t"/*; do
    [ -f "$f" ] || continue
    TMPDIR="$dir/tmp" "$BUILD_DIR/fuzz/${t}_fuzz" "$f" >"$dir/replay.log" 2>&1 || echo "$f" >>"$dir/still-crashing"
  done
  rm -f "$dir"/run-*.log
  local start=$SECONDS runs=0
  while (( SECONDS - start < seconds && runs < 1000 )); do
    runs=$((runs + 1))
    local left=$((seconds - (SECONDS - start)))
    TMPDIR="$dir/tmp" "$BUILD_DIR/fuzz/${t}_fuzz" "$dir/corpus" "$ROOT/fuzz/corpus/$t" -max_total_time="$left" -max_len=8192 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/crashes/" \
      >"$dir/run-$runs.log" 2>&1 || true
  done
  echo $((SECONDS - start)) >"$dir/seconds"
}

jobs=$(( $(nproc) / 2 ))
(( jobs >= 1 )) || jobs=1
echo "fuzz: $# target(s), $seconds s each, $jobs at once; work in $WORK"
running=0
for t in "$@"; do
  if (( running >= jobs )); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

printf '%-16s %8s %12s %8s %8s\n' target seconds executions corpus crashes
status=0
for t in "$@"; do
  dir="$WORK/$t"
  execs=$(cat "$dir"/run-*.log 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  corpus=$(find "$dir/corpus" -type f | wc -l)
  crashes=$(find "$dir/crashes" -type f | wc -l)
  printf '%-16s %8s %12s %8s %8s\n' "$t" "$(cat "$dir/seconds")" "$execs" "$corpus" "$crashes"
  find "$dir/crashes" -type f | sort | sed 's/^/    /'
  sed 's/^/    still crashing: /' "$dir/still-crashing"
  (( crashes == 0 )) && ! [ -s "$dir/still-crashing" ] || status=1
done
exit $status
