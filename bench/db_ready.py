"""Waits until the MariaDB server on 127.0.0.1:PORT sends its greeting, then prints that moment
in epoch seconds; exits with 1 when no greeting came within the time-out.
  python3 bench/db_ready.py PORT [--timeout 35]"""
import argparse
import socket
import sys
import time


def greeted(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.5) as s:
            return bool(s.recv(1))
    except OSError:
        return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("port", type=int)
    p.add_argument("--timeout", type=float, default=35)
    args = p.parse_args()
    deadline = time.time() + args.timeout
    while time.time() < deadline:
        if greeted(args.port):
            print(f"{time.time():.6f}")
            return 0
        time.sleep(0.01)
    return 1


if __name__ == "__main__":
    sys.exit(main())
