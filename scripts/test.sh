#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as errors, starts a private
# MariaDB, loads the demo installation and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/format.sh" --check
"$ROOT/scripts/build.sh" -DWERROR=ON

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
ctest --output-on-failure -j "$(nproc)" "$@"
