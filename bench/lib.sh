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
