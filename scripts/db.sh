#!/usr/bin/env bash
# A private MariaDB server on loopback, in a data folder of its own.
#   db.sh start DATADIR   creates the folder when missing, starts the server, prints its port
#   db.sh stop DATADIR    stops the server by its pid
#   db.sh load DATADIR SCHEMA FILE...   runs SQL files into a schema (created when missing)
#   db.sh sql DATADIR SCHEMA STATEMENT  runs one statement in a schema
#   db.sh demo DATADIR    loads the demo installation of db/ into schema "equipment" and gives its
#                         administrator "admin" a random password, kept in DATADIR/admin.password
# The application user is "equipment" with the password in DATADIR/app.password.
set -euo pipefail

cmd=${1:?command}
dir=$(realpath -m "${2:?data folder}")
sock="$dir/mysqld.sock"
pidf="$dir/mysqld.pid"

# A free TCP port on loopback; the one given first when it is still free. Probed with SO_REUSEADDR
# as the server binds it, so that a port whose last server was killed counts as free.
free_port() {
  python3 - "${1:-0}" <<'PY'
import socket, sys
def take(p):
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", p)); port = s.getsockname()[1]; s.close(); return port
try: print(take(int(sys.argv[1])))
except OSError: print(take(0))
PY
}

running() { [ -f "$pidf" ] && kill -0 "$(cat "$pidf")" 2>/dev/null; }

client() { mariadb --no-defaults --socket="$sock" -uroot "$@"; }

start() {
  local fresh=0
  if [ ! -d "$dir/data/mysql" ]; then
    fresh=1
    mkdir -p "$dir/data" "$dir/tmp"
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" --tmpdir="$dir/tmp" \
      --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
  fi
  if running; then cat "$dir/port"; return; fi
  local port; port=$(free_port "$(cat "$dir/port" 2>/dev/null || echo 0)")
  echo "$port" >"$dir/port"
  # Temporary tables in a folder of this server's own (the install's too): a server that starts
  # removes every temporary table it finds in its folder, so in the machine's /tmp it would remove
  # those of other runs' servers.
  mkdir -p "$dir/tmp"
  mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" --socket="$sock" \
    --pid-file="$pidf" --port="$port" --bind-address=127.0.0.1 --lower-case-table-names=1 \
    --tmpdir="$dir/tmp" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --max-connections=2000 --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
    --skip-name-resolve --log-error="$dir/error.log" >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    if client -e 'select 1' >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  client -e 'select 1' >/dev/null || { echo "mariadb did not start, see $dir/error.log" >&2; exit 1; }
  if [ "$fresh" = 1 ]; then
    local pw; pw=$(openssl rand -hex 12)
    echo "$pw" >"$dir/app.password"
    client -e "CREATE USER 'equipment'@'127.0.0.1' IDENTIFIED BY '$pw';
               CREATE USER 'equipment'@'localhost' IDENTIFIED BY '$pw';
               GRANT ALL ON *.* TO 'equipment'@'127.0.0.1' WITH GRANT OPTION;
               GRANT ALL ON *.* TO 'equipment'@'localhost' WITH GRANT OPTION;"
  fi
  cat "$dir/port"
}

stop() {
  running || return 0
  local pid; pid=$(cat "$pidf")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
}

load() {
  local schema=${3:?schema}; shift 3
  client -e "CREATE DATABASE IF NOT EXISTS \`$schema\` CHARACTER SET utf8mb4"
  for f in "$@"; do client --default-character-set=utf8mb4 "$schema" <"$f"; done
}

sql() {
  client --default-character-set=utf8mb4 "${3:?schema}" -e "${4:?statement}"
}

demo() {
  local root; root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  load demo "$dir" equipment "$root"/db/*.sql
  openssl rand -hex 8 >"$dir/admin.password"
  sql demo "$dir" equipment \
    "UPDATE \`user\` SET \`password\` = MD5('$(cat "$dir/admin.password")'), \`enable\` = 1 WHERE \`username\` = 'admin'"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  load) load "$@" ;;
  sql) sql "$@" ;;
  demo) demo ;;
  *) echo "usage: db.sh start|stop|load|sql|demo DATADIR ..." >&2; exit 2 ;;
esac
