#!/usr/bin/env bash
# Installs what is missing, builds, starts the local MariaDB of the demo installation and runs the service.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/build.sh" equipment-service

DB_DIR="$ROOT/run/mariadb"
fresh=0
[ -d "$DB_DIR/data/mysql" ] || fresh=1
port=$("$ROOT/scripts/db.sh" start "$DB_DIR")
trap '"$ROOT/scripts/db.sh" stop "$DB_DIR"' EXIT
# The demo installation, its administrator with a random password of this installation's own.
if [ "$fresh" = 1 ]; then "$ROOT/scripts/db.sh" demo "$DB_DIR"; fi
CONF="$BUILD_DIR/conf/app.ini"
if [ ! -f "$CONF" ]; then
  mkdir -p "$BUILD_DIR/conf"
  sed -e "s/@DB_PORT@/$port/" -e "s/@DB_PASSWORD@/$(cat "$DB_DIR/app.password")/" \
      -e "s/@JWT_SECRET@/$(openssl rand -hex 32)/" "$ROOT/conf/app.ini.template" >"$CONF"
else
  # The server takes a new port at each start; keep the configuration pointing at it.
  sed -i -E "s/^(Host *= *127\.0\.0\.1:)[0-9]+/\1$port/" "$CONF"
  # A database made anew has a new password for the application user.
  if [ "$fresh" = 1 ]; then sed -i -E "s/^(Password *= *).*/\1$(cat "$DB_DIR/app.password")/" "$CONF"; fi
fi

# The folders of the document and picture store.
mkdir -p "$BUILD_DIR/uploads/file" "$BUILD_DIR/uploads/images" "$BUILD_DIR/uploads/thumbnail"

http_port=$(sed -n -E 's/^[[:space:]]*HttpPort[[:space:]]*=[[:space:]]*"?([0-9]+).*/\1/p' "$CONF" | tail -n 1)
[ -f "$DB_DIR/admin.password" ] && echo "demo log-in: admin / $(cat "$DB_DIR/admin.password")"
echo "API viewer: http://localhost:${http_port:-8080}/swagger/index.html"
echo "serving from $BUILD_DIR (configuration $CONF)"
[ -f "$BUILD_DIR/dist/index.html" ] ||
  echo "no front end: / answers 404 until its built files are in $BUILD_DIR/dist/ (README, \"Front end\")"
"$BUILD_DIR/equipment-service" &
svc=$!
stop_all() {
  trap '' INT TERM
  kill -TERM "$svc" 2>/dev/null || true
  wait "$svc" 2>/dev/null || true
  "$ROOT/scripts/db.sh" stop "$DB_DIR"
}
trap stop_all EXIT
trap 'exit 0' INT TERM
wait "$svc"
