#!/usr/bin/env bash
# The HTTPS listener against testssl and against slow clients. The service serves HTTPS and HTTP
# (Https = 2) with a self-signed RSA certificate made here (no database needed). testssl's findings
# rated HIGH or CRITICAL are listed, those that the self-signed test certificate causes marked so.
# Then CONNS connections at once (default 200) of each slow case, on the TLS port and, as the
# reference, on the plain one: a TCP connection that never sends a byte (no ClientHello), a request
# header sent one byte a second, a kept-alive connection left idle after one answer; each is timed
# until the service closes it, against [server] ReadTimeout (READ_TIMEOUT, default 10 s).
# Targets: no HIGH or CRITICAL finding but the certificate's; every slow TLS connection closed within
# ReadTimeout + 3 s, as late as the plain ones at most (the ratio of the slowest). SERVICE_BIN, when
# set, is the executable run instead of the build's (another branch's, say). Runs on demand, not in CI.
# TESTSSL_ARGS, when set, are testssl's options for the checks to run (e.g. -S, the certificate
# alone), else it runs them all (about 35 minutes on a loaded machine).
#   [READ_TIMEOUT=s] [CONNS=n] [SERVICE_BIN=path] [TESTSSL_ARGS=...] bench/tls.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
READ_TIMEOUT=${READ_TIMEOUT:-10}
CONNS=${CONNS:-200}
command -v testssl >/dev/null || apt-get install -y -qq testssl.sh >/dev/null
[ -n "${SERVICE_BIN:-}" ] || "$ROOT/scripts/build.sh" equipment-service >/dev/null
source "$ROOT/bench/lib.sh"

WORK=$(mktemp -d)
svc_pid=""
cleanup() {
  [ -z "$svc_pid" ] || { kill "$svc_pid" 2>/dev/null || true; wait "$svc_pid" 2>/dev/null || true; }
  rm -rf "$WORK"
}
trap cleanup EXIT
port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
http_port=$(port)
https_port=$(port)

mkdir -p "$WORK/svc/conf"
openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$WORK/svc/conf/server.key" -out "$WORK/svc/conf/server.crt" 2>/dev/null
cp "${SERVICE_BIN:-$BUILD_DIR/equipment-service}" "$WORK/svc/equipment-service"
bench_config_without_database "HttpPort = $http_port" "ReadTimeout = $READ_TIMEOUT" "WriteTimeout = $READ_TIMEOUT" \
  "Https = 2" "HttpsPort = $https_port" "CrtPath = conf/server.crt" "KeyPath = conf/server.key" \
  "ServerName = equipment-bench-tls" >"$WORK/svc/conf/app.ini"
(cd "$WORK/svc" && exec ./equipment-service >"$WORK/service.log" 2>&1) &
svc_pid=$!
for _ in $(seq 1 100); do curl -ks -o /dev/null --max-time 2 "https://127.0.0.1:$https_port/" && break; sleep 0.1; done
curl -ks -o /dev/null --max-time 2 "https://127.0.0.1:$https_port/" || { cat "$WORK/service.log" >&2; exit 1; }

failed=0
verdict() {
  if awk "BEGIN {exit !($3)}"; then echo "PASS $1: $2"; else echo "FAIL $1: $2"; failed=1; fi
}

echo "== testssl against 127.0.0.1:$https_port (self-signed RSA 2048 certificate)"
# shellcheck disable=SC2086 # TESTSSL_ARGS are words
testssl --quiet --color 0 --warnings off --nodns none --jsonfile "$WORK/testssl.json" ${TESTSSL_ARGS:-} \
  "127.0.0.1:$https_port" >"$WORK/testssl.txt" 2>&1 || true
# Findings that a self-signed certificate made for the test causes whatever the service does: no
# trusted chain, no revocation list or OCSP address.
python3 - "$WORK/testssl.json" >"$WORK/findings" <<'PY'
import json, sys
CERTIFICATE = ("cert_chain_of_trust", "cert_trust", "cert_caIssuers", "cert_revocation", "cert_subjectAltName")
findings = [f for f in json.load(open(sys.argv[1])) if f.get("severity") in ("HIGH", "CRITICAL")]
own = 0
print(f"{'rating':<9} {'caused by':<12} {'id':<28} finding")
for f in findings:
    cert = f["id"].startswith(CERTIFICATE)
    own += not cert
    print(f"{f['severity']:<9} {'certificate' if cert else 'service':<12} {f['id']:<28} {f['finding']}")
if not findings:
    print("(none)")
print(f"service_findings {own}")
PY
grep -v '^service_findings' "$WORK/findings"
own=$(awk '$1 == "service_findings" {print $2}' "$WORK/findings")
verdict testssl "no HIGH or CRITICAL finding but the test certificate's (found $own)" "$own == 0"

echo "== slow clients, $CONNS at once per case, ReadTimeout $READ_TIMEOUT s"
give_up=$((READ_TIMEOUT * 3 + 10))
figure() { awk -v k="$1" '$1 == k {print $2}' "$2"; }
printf '%-8s %-6s %7s %7s %9s %9s %9s\n' case port closed open min_s median_s max_s
for case in hello header idle; do
  for transport in tls plain; do
    p=$https_port
    [ "$transport" = tls ] || p=$http_port
    python3 "$ROOT/bench/tls_slow_client.py" "$case" "$transport" "$p" "$CONNS" "$give_up" >"$WORK/$case.$transport"
    f="$WORK/$case.$transport"
    printf '%-8s %-6s %7s %7s %9s %9s %9s\n' "$case" "$transport" "$(figure closed "$f")" \
      "$(($(figure still_open "$f") + $(figure failed_to_start "$f")))" "$(figure min_s "$f")" \
      "$(figure median_s "$f")" "$(figure max_s "$f")"
  done
done
for case in hello header idle; do
  tls="$WORK/$case.tls" plain="$WORK/$case.plain"
  max=$(figure max_s "$tls")
  verdict "$case" "all $CONNS TLS connections closed within ReadTimeout + 3 s (slowest ${max:-none} s, $(awk -v a="${max:-0}" -v b="$(figure max_s "$plain")" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') x the plain listener's)" \
    "$(figure closed "$tls") == $CONNS && ${max:-999} <= $READ_TIMEOUT + 3"
done
exit $failed
