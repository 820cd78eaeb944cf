#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/). Arguments of the form -DNAME=VALUE are
# CMake options, applied at every call (CMake keeps the options of earlier calls that are not
# given again); any other argument names a target to build (e.g. equipment-service), else every
# target is built. JOBS caps the parallel compile jobs (default: the number of cores).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
BUILD_TYPE=${BUILD_TYPE:-Release}
options=()
targets=()
for arg in "$@"; do
  case "$arg" in
    -D*) options+=("$arg") ;;
    *) targets+=(--target "$arg") ;;
  esac
done
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${options[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" "${targets[@]}"
