#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors, starts a private
# MariaDB, loads the demo installation and runs every test; then, on the plain run without ctest
# arguments, the README's examples (scripts/readme_check.py).
#   test.sh [--sanitize=address|thread] [ctest arguments...]
# --sanitize=address builds in build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer,
# --sanitize=thread in build-tsan/ with ThreadSanitizer; a sanitizer's report fails the test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sanitize=""
ctest_args=()
for a in "$@"; do
  case "$a" in
    --sanitize=*) sanitize=${a#--sanitize=} ;;
    *) ctest_args+=("$a") ;;
  esac
done
case "$sanitize" in
  "") build_dir=$ROOT/build ;;
  address) build_dir=$ROOT/build-asan ;;
  thread) build_dir=$ROOT/build-tsan ;;
  *) echo "test.sh: --sanitize is address or thread, not '$sanitize'" >&2; exit 2 ;;
esac
export BUILD_DIR=${BUILD_DIR:-$build_dir}

# Sanitizer settings, inherited by the service processes and death tests the tests start.
case "$sanitize" in
  address)
    export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp"
    ;;
  thread)
    export TSAN_OPTIONS="second_deadlock_stack=1:suppressions=$ROOT/scripts/tsan.supp"
    ;;
esac

"$ROOT/scripts/deps.sh"
"$ROOT/scripts/format.sh" --check
# Every file's namespace its folder's; no extern variable, detached thread or mutable static
# outside the allow-list of the script.
python3 "$ROOT/scripts/check_tree.py"
# Headers are named from the top of src/, so that each library sees only its own layers: a path
# that climbs out of a folder would slip past that.
if grep -rn --include='*.cpp' --include='*.hpp' '#include "\.\./' "$ROOT/src"; then
  echo "test.sh: include headers by their path below src/, not with ../" >&2
  exit 1
fi
# The benchmarks are built by the plain run only (they measure nothing under a sanitizer); the
# fuzz targets' replay program by every run, so that their seeds and crash inputs are replayed
# under the sanitizers too.
targets=()
[ -z "$sanitize" ] || targets=(equipment-service unit_tests fuzz_replay)
"$ROOT/scripts/build.sh" -DWERROR=ON -DSANITIZE="$sanitize" "${targets[@]}"

DB_DIR="$BUILD_DIR/testdb"
"$ROOT/scripts/db.sh" stop "$DB_DIR"
rm -rf "$DB_DIR"
trap '"$ROOT/scripts/db.sh" stop "$DB_DIR"' EXIT
port=$("$ROOT/scripts/db.sh" start "$DB_DIR")
"$ROOT/scripts/db.sh" load "$DB_DIR" equipment "$ROOT"/db/*.sql

export EQUIPMENT_TEST_DB_HOST=127.0.0.1
export EQUIPMENT_TEST_DB_PORT=$port
export EQUIPMENT_TEST_DB_SOCKET=$DB_DIR/mysqld.sock
export EQUIPMENT_TEST_DB_USER=equipment
export EQUIPMENT_TEST_DB_PASSWORD=$(cat "$DB_DIR/app.password")
export EQUIPMENT_TEST_DB_NAME=equipment
export EQUIPMENT_BUILD_DIR=$BUILD_DIR
export TZ=${TZ:-Asia/Shanghai}

cd "$BUILD_DIR"
status=0
ctest --output-on-failure -j "$(nproc)" "${ctest_args[@]}" || status=$?
# The README's examples, against a demo installation of their own: on the plain run of every test.
if [ -z "$sanitize" ] && [ "${#ctest_args[@]}" -eq 0 ]; then
  python3 "$ROOT/scripts/readme_check.py" || status=1
fi
exit "$status"
