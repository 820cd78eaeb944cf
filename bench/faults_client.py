"""Load of the fault benchmark: writers insert unique numbered rows through PostDataByName,
readers read a page or one row through GetDataByName, each on a keep-alive connection of its own,
for a fixed time. Every request is written as one CSV line:
  start,end,kind,outcome,row_id,status,detail
outcome as bench/load_client.py names them.
  TOKEN=... python3 bench/faults_client.py --port P --out requests.csv [--clients 32] [--duration 60]
"""
import argparse
import csv
import json
import os
import random
import sys
import threading
import time

from load_client import Client

WRITE_PATH = "/authdata/PostDataByName"
READ_PATH = "/authdata/GetDataByName"
ID_BASE = 1_000_000  # row id = (writer + 1) * ID_BASE + seq


def write_loop(client, writer, deadline, acked, records, inflight):
    seq = 0
    while time.time() < deadline:
        seq += 1
        row_id = (writer + 1) * ID_BASE + seq
        body = {"name": "faultInsert",
                "parammaps": {"id": row_id, "writer": writer, "seq": seq, "note": f"w{writer}-{seq}"}}
        start = time.time()
        inflight[writer] = (start, "write", row_id)
        outcome, status, parsed, detail = client.post(WRITE_PATH, body)
        end = time.time()
        inflight[writer] = None
        if outcome == "ok":
            data = parsed.get("data")
            if isinstance(data, dict) and data.get("RowsAffected") == 1:
                acked.append(row_id)
            else:
                outcome, detail = "ok-empty", json.dumps(data)[:200]
        records.append((start, end, "write", outcome, row_id, status, detail))


def read_loop(client, slot, writers, deadline, acked, records, inflight):
    n = 0
    while time.time() < deadline:
        n += 1
        if n % 2:
            body = {"name": "faultPage", "offset": 1, "pagecount": 20,
                    "parammaps": {"writer": random.randrange(max(writers, 1))}}
        else:
            row_id = random.choice(acked) if acked else ID_BASE
            body = {"name": "faultRow", "offset": 0, "pagecount": 0, "parammaps": {"id": row_id}}
        start = time.time()
        inflight[slot] = (start, "read", "")
        outcome, status, parsed, detail = client.post(READ_PATH, body)
        end = time.time()
        inflight[slot] = None
        if outcome == "ok":
            data = parsed.get("data")
            if not (isinstance(data, dict) and isinstance(data.get("list"), list)):
                outcome, detail = "ok-empty", json.dumps(data)[:200]
        records.append((start, end, "read", outcome, "", status, detail))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--clients", type=int, default=32)
    p.add_argument("--duration", type=float, default=60)
    p.add_argument("--timeout", type=float, default=60, help="seconds a request may take")
    args = p.parse_args()
    token = os.environ["TOKEN"]

    writers = args.clients // 2
    deadline = time.time() + args.duration
    acked = []  # ids of writes answered with one row written; readers pick from them
    records = [[] for _ in range(args.clients)]
    inflight = [None] * args.clients  # (start, kind, row id) of each client's running request
    threads = []
    for i in range(args.clients):
        client = Client(args.port, token, args.timeout)
        if i < writers:
            loop, loop_args = write_loop, (client, i, deadline, acked, records[i], inflight)
        else:
            loop, loop_args = read_loop, (client, i, writers, deadline, acked, records[i], inflight)
        threads.append(threading.Thread(target=loop, args=loop_args, daemon=True))
    for t in threads:
        t.start()
    # A request still running past its own time-out plus a margin is not waited for.
    hard_stop = deadline + args.timeout + 10
    for t in threads:
        t.join(max(0.0, hard_stop - time.time()))
    stuck = 0
    for i, t in enumerate(threads):
        if t.is_alive() and inflight[i]:
            stuck += 1
            start, kind, row_id = inflight[i]
            records[i].append((start, time.time(), kind, "timeout", row_id, 0, "still waiting at the end"))

    with open(args.out, "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(("start", "end", "kind", "outcome", "row_id", "status", "detail"))
        for rows in records:
            out.writerows(list(rows))
    total = sum(len(r) for r in records)
    print(f"client: {total} requests, {stuck} client threads still waiting at the end", file=sys.stderr)


if __name__ == "__main__":
    main()
