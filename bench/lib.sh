# Shared start of the benchmark scripts (sourced, with ROOT and BUILD_DIR set): a fresh work folder
# $BUILD_DIR/$1 with a private database loaded with the demo installation (DB_DIR, db_port, db_pw),
# a service folder SVC_DIR/conf, and clean-up at exit of the service (svc_pid, when set), the
# database and what bench_extra_cleanup removes.
bench_extra_cleanup() { :; }
bench_cleanup() {
  if [ -n "$svc_pid" ]; then kill -TERM "$svc_pid" 2>/dev/null || true; wait "$svc_pid" 2>/dev/null || true; fi
  "$ROOT/scripts/db.sh" stop "$DB_DIR"
  bench_extra_cleanup
}
bench_database() {
  WORK="$BUILD_DIR/$1"
  DB_DIR="$WORK/db"
  SVC_DIR="$WORK/svc"
  svc_pid=""
  "$ROOT/scripts/db.sh" stop "$DB_DIR"
  rm -rf "$WORK"
  mkdir -p "$SVC_DIR/conf"
  trap bench_cleanup EXIT
  db_port=$("$ROOT/scripts/db.sh" start "$DB_DIR")
  db_pw=$(cat "$DB_DIR/app.password")
  "$ROOT/scripts/db.sh" load "$DB_DIR" equipment "$ROOT"/db/*.sql
}

# The database kill of the fault scripts (needs DB_DIR, db_port, WORK, TIMELINE and DOWN_FOR):
# SIGKILL, DOWN_FOR seconds down, started again on the same port. The timeline gets
# "epoch-seconds kill N" and, at the server's first greeting, "epoch-seconds up N"; then
# bench_after_restart runs. Cleanup waits for `starter` and kills `nap_pid` when set.
bench_after_restart() { :; }
bench_event() { echo "$EPOCHREALTIME $*" >>"$TIMELINE"; }
# A sleep that a signal to the script cuts short.
bench_nap() {
  sleep "$1" &
  nap_pid=$!
  wait "$nap_pid"
  nap_pid=""
}
bench_db_pid() { cat "$DB_DIR/mysqld.pid"; }
# Gone, or a zombie nobody reaps: the server is dead either way.
bench_dead() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
bench_kill_and_restart() {
  local n=$1 pid port up
  pid=$(bench_db_pid)
  bench_event kill "$n"
  kill -KILL "$pid"
  for _ in $(seq 1 100); do bench_dead "$pid" && break; sleep 0.05; done
  bench_dead "$pid" || { echo "the database server $pid survived SIGKILL" >&2; exit 1; }
  rm -f "$DB_DIR/mysqld.pid"
  bench_nap "$DOWN_FOR"
  # The server is back at its first greeting; db.sh itself polls too coarsely to time that.
  "$ROOT/scripts/db.sh" start "$DB_DIR" >"$WORK/restart.port" &
  starter=$!
  up=$(python3 "$ROOT/bench/db_ready.py" "$db_port" --timeout 35) || up=""
  wait "$starter"
  starter=""
  port=$(cat "$WORK/restart.port")
  [ "$port" = "$db_port" ] || { echo "the database came back on port $port instead of $db_port" >&2; exit 1; }
  [ -n "$up" ] || { echo "the database did not greet on port $db_port" >&2; exit 1; }
  echo "$up up $n" >>"$TIMELINE"
  bench_after_restart
}
# Sleeps until $1 seconds after load_start (epoch seconds).
bench_sleep_until() {
  local left
  left=$(awk -v t0="$load_start" -v at="$1" -v now="$EPOCHREALTIME" 'BEGIN { d = t0 + at - now; printf "%.3f", (d > 0 ? d : 0) }')
  bench_nap "$left"
}
# Waits up to 10 s for the first answer of the HTTP server on loopback port $1; false when none came.
bench_wait_answering() {
  for _ in $(seq 1 100); do
    curl -s -o /dev/null --max-time 2 "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  return 1
}
# The app.ini of a service that needs no database (static files, the listeners alone): the
# arguments are its [server] lines, each "Key = value".
bench_config_without_database() {
  printf '%s\n' "[app]" "RuntimeRootPath = runtime/" "LogSavePath = logs/" "LogSaveName = log" "LogFileExt = log" \
    "TimeFormat = 20060102" "[server]" "RunMode = release" "$@" "[database]" "User = nobody" "Host = 127.0.0.1:1" \
    "Name = none"
}
# Starts the service in SVC_DIR on a free loopback port (http_port) with a fresh token secret
# (secret, TOKEN): the configuration template with the bench database, the token check on, the
# database time-outs DB_CONNECT_TIMEOUT, DB_READ_TIMEOUT, DB_WRITE_TIMEOUT and the sed expressions
# given as arguments; SVC_TMPDIR, when set, is its temporary folder; SERVICE_BIN, when set, the
# executable run instead of the build's (e.g. another branch's); SVC_STDOUT and SVC_STDERR, when
# set, take its standard output and error (default $WORK/service.out and .err). Waits for its first answer.
bench_start_service() {
  secret=$(openssl rand -hex 32)
  http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cp "${SERVICE_BIN:-$BUILD_DIR/equipment-service}" "$SVC_DIR/equipment-service"
  sed -e "s/@DB_PORT@/$db_port/" -e "s/@DB_PASSWORD@/$db_pw/" -e "s/@JWT_SECRET@/$secret/" \
      -e "s/^HttpPort *=.*/HttpPort = $http_port/" -e "s/^NoAuth *=.*/NoAuth = 0/" \
      -e "/^\[database\]/,/^\[/{s/^ConnectTimeout *=.*/ConnectTimeout = $DB_CONNECT_TIMEOUT/;s/^ReadTimeout *=.*/ReadTimeout = $DB_READ_TIMEOUT/;s/^WriteTimeout *=.*/WriteTimeout = $DB_WRITE_TIMEOUT/}" \
      "$@" "$ROOT/conf/app.ini.template" >"$SVC_DIR/conf/app.ini"
  (cd "$SVC_DIR" && TMPDIR="${SVC_TMPDIR:-${TMPDIR:-/tmp}}" exec ./equipment-service >"${SVC_STDOUT:-$WORK/service.out}" 2>"${SVC_STDERR:-$WORK/service.err}") &
  svc_pid=$!
  bench_wait_answering "$http_port" || true
  TOKEN=$(python3 "$ROOT/bench/make_token.py" "$secret")
  export TOKEN
}

# The table bench_item of $1 rows (100 categories, key and category indexed) and the statements
# benchPage (a category's rows by key) and benchRow (one row by key) stored by name, in the
# database of bench_database.
bench_item_table() {
  local ROWS=$1
  mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment <<SQL
CREATE TABLE bench_item (
  id INT PRIMARY KEY,
  cat INT NOT NULL,
  name VARCHAR(64) NOT NULL,
  qty INT NOT NULL,
  price DECIMAL(12,2) NOT NULL,
  updated DATETIME NOT NULL,
  KEY idx_cat (cat, id)
);
SET SESSION max_recursive_iterations = 1000000;
INSERT INTO bench_item
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $ROWS)
  SELECT n, n MOD 100, CONCAT('part-', n), n MOD 997, (n MOD 10000) / 100, '2024-01-01 08:00:00' + INTERVAL n MINUTE FROM s;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchPage', 'SELECT id, cat, name, qty, price, updated FROM bench_item WHERE cat = ? ORDER BY id', 'cat', 1),
  ('benchRow', 'SELECT id, cat, name, qty, price, updated FROM bench_item WHERE id = ?', 'id', 1);
ANALYZE TABLE bench_item;
SQL
}

# The table bench_export of $1 rows of six columns and the statements benchExport (every row) and
# benchExportTenth (the first tenth), in the database of bench_database.
BENCH_EXPORT_SQL="SELECT id, cat, name, qty, price, updated FROM bench_export"
bench_export_table() {
  local ROWS=$1
  mariadb --no-defaults --socket="$DB_DIR/mysqld.sock" -uroot equipment <<SQL
CREATE TABLE bench_export (
  id INT PRIMARY KEY,
  cat INT NOT NULL,
  name VARCHAR(64) NOT NULL,
  qty INT NOT NULL,
  price DECIMAL(12,2) NOT NULL,
  updated DATETIME NOT NULL
);
SET SESSION max_recursive_iterations = 10000000;
INSERT INTO bench_export
  WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < $ROWS)
  SELECT n, n MOD 100, CONCAT('part-', n, '-备件'), n MOD 997, (n MOD 10000) / 100,
         '2024-01-01 08:00:00' + INTERVAL n MINUTE FROM s;
INSERT INTO apisql (sqlname, sqlstr, params, enable) VALUES
  ('benchExport', '$BENCH_EXPORT_SQL', '', 1),
  ('benchExportTenth', '$BENCH_EXPORT_SQL WHERE id <= $((ROWS / 10))', '', 1);
SQL
}
