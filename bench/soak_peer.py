"""A stand-in for the WeChat Work server of the soak benchmark, on 127.0.0.1: answers the token
and the message calls with success and appends every message body it receives, one a line, to
OUT. Prints its port once listening; stops after --duration seconds.
  python3 bench/soak_peer.py --out messages.log [--duration 2000]
"""
import argparse
import http.server
import json
import sys
import threading


class Peer(http.server.BaseHTTPRequestHandler):
    out = None
    lock = threading.Lock()

    def answer(self, obj):
        body = json.dumps(obj).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/cgi-bin/gettoken"):
            return self.answer({"errcode": 0, "errmsg": "ok", "access_token": "soak", "expires_in": 7200})
        return self.answer({"errcode": 0, "errmsg": "ok", "userlist": [], "department": []})

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path.startswith("/cgi-bin/message/send"):
            with Peer.lock, open(Peer.out, "ab") as f:
                f.write(body.replace(b"\n", b" ") + b"\n")
        return self.answer({"errcode": 0, "errmsg": "ok"})

    def log_message(self, *args):
        pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--duration", type=float, default=2000)
    args = p.parse_args()
    Peer.out = args.out
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Peer)
    print(server.server_address[1], flush=True)
    threading.Timer(args.duration, server.shutdown).start()
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
