"""Load of the soak benchmark: CLIENTS processes, each on a keep-alive connection of its own (see
bench/load_client.py), going round a shuffled cycle of the request kinds below with a pause
between requests, for a fixed time. Every request is one CSV line in OUT_DIR/client-N.csv:
  start,end,kind,outcome,row_id,status,detail
Writes carry a row id unique in the run, (client + 1) * ID_BASE + seq, found at the end as:
  insert    equipment_demo.code "SK-<id>"   (addEquipmentDemo)
  exec      parts_bill_demo.code "SK-<id>"  (ExecDataByConfig: check, head, two lines)
  doc-up    eq_doc.dictid <id>              (upload/<id>/soak, statement insertEqDoc)
  pic-up    eq_pic.picname "<id>.png"       (uploaderimage, subfolder and statement eqpic)
  TOKEN=... python3 bench/soak_client.py --port P --out-dir DIR --doc ID --pic ID [--clients 32]
      [--duration 1800] [--timeout 30] [--pause 0.05]
"""
import argparse
import csv
import json
import multiprocessing
import os
import random
import signal
import struct
import sys
import time
import zlib

from load_client import Client, envelope

ID_BASE = 1_000_000
# Requests of each kind in one cycle of a client.
MIX = {"page": 6, "row": 6, "insert": 6, "tree": 4, "exec": 4, "doc-up": 2, "doc-get": 4,
       "pic-up": 2, "thumb": 4, "workbook": 1}
WRITES = ("insert", "exec", "doc-up", "pic-up")
SOAK_PASTURE = "压测牧场"  # the inserts' pasture; the page read reads another one


def png(width, height, seed):
    """A small RGB picture, the same on every row but for the first pixels, which encode `seed` so that
    every upload is new content."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes((x & 255, (x * 3) & 255, 100))
        rows.append(row)
    rows[0][1:9] = seed.to_bytes(8, "big")

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    head = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    pixels = zlib.compress(b"".join(bytes(r) for r in rows))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def multipart(filename, content):
    boundary = "soak%016x" % random.getrandbits(64)
    head = (f'--{boundary}\r\nContent-Disposition: form-data; name="file"; filename="{filename}"\r\n'
            f"Content-Type: application/octet-stream\r\n\r\n").encode()
    return head + content + f"\r\n--{boundary}--\r\n".encode(), f"multipart/form-data; boundary={boundary}"


class Load:
    """One client's state: the row ids it wrote and the stored files it may read back."""

    def __init__(self, client, slot, doc, pic):
        self.client, self.slot = client, slot
        self.seq = 0
        self.rows = []                 # ids of equipment_demo rows this client's inserts wrote
        self.docs = [(doc, None)]      # (eq_doc id, size) of acknowledged uploads; the seed's size unknown
        self.pics = [pic]              # eq_pic ids
        self.workbooks = 0

    def next_id(self):
        self.seq += 1
        return (self.slot + 1) * ID_BASE + self.seq

    def json_request(self, path, body, good):
        """Posts body; `good(parsed)` tells whether an "ok" answer carries what a success carries."""
        outcome, status, parsed, detail = self.client.post(path, body)
        if outcome == "ok" and not good(parsed):
            outcome, detail = "ok-empty", json.dumps(parsed.get("data"), ensure_ascii=False)[:200]
        return outcome, status, parsed, detail

    def page(self):
        body = {"name": "getEquipmentDemoList", "offset": 1, "pagecount": 5, "parammaps": {"pasture": "南山牧场"}}
        return self.json_request("/authdata/GetDataByName", body, lambda p: bool(list_of(p))) + ("",)

    def row(self):
        row_id = random.choice(self.rows) if self.rows else random.randint(1, 32)
        body = {"name": "getEquipmentDemoById", "parammaps": {"id": row_id}}
        return self.json_request("/authdata/GetDataByName", body, lambda p: len(list_of(p)) == 1) + ("",)

    def insert(self):
        row_id = self.next_id()
        body = {"name": "addEquipmentDemo",
                "parammaps": {"code": f"SK-{row_id}", "name": "压测设备", "pasture": SOAK_PASTURE,
                              "department": "设备科", "model": f"soak {self.slot}", "purchase_date": "2024-05-06",
                              "price": 1000}}
        outcome, status, parsed, detail = self.json_request("/authdata/PostDataByName", body, written)
        if outcome == "ok":
            self.rows.append(parsed["data"]["LastInsertId"])
        return outcome, status, parsed, detail, row_id

    def tree(self):
        body = {"name": "getMenuDemoTree", "idname": "id", "parammaps": {"id": 0}}
        good = lambda p: isinstance(p.get("data"), list) and len(p["data"]) > 0
        return self.json_request("/authdata/GetRecuDataByName", body, good) + ("",)

    def exec(self):
        row_id = self.next_id()
        body = {"common": {"returnmap": 1, "code": f"SK-{row_id}"}, "data": [
            {"name": "checkPartsBillDemo", "type": "v", "parammaps": {"code": "@common.code"}},
            {"name": "addPartsBillDemo", "type": "e", "parammaps": {"code": "@common.code", "pasture": "南山牧场"}},
            {"name": "lines", "resultmaps": {"list": [{"part": "皮带", "qty": 2}, {"part": "刀片", "qty": 5}]},
             "children": [{"name": "addPartsBillLineDemo", "type": "e",
                           "parammaps": {"billId": "@addPartsBillDemo.LastInsertId", "part": "@row.part",
                                         "qty": "@row.qty"}}]}]}
        return self.json_request("/authdata/ExecDataByConfig", body, lambda p: True) + (row_id,)

    def upload(self, path, optname, filename, content):
        body, kind = multipart(filename, content)
        headers = {"Content-Type": kind, "token": self.client.token, "optname": optname}
        outcome, status, text, detail = self.client.send("POST", path, body, headers)
        if outcome != "ok":
            return outcome, status, None, detail
        try:
            parsed = json.loads(text)
        except ValueError:
            return "http", status, None, "not JSON: " + text[:200].decode("utf-8", "replace")
        if not isinstance(parsed, dict) or "filename" not in parsed:
            return "fail", status, parsed, text[:200].decode("utf-8", "replace")
        if not written({"data": parsed.get("execresult")}):
            return "ok-empty", status, parsed, text[:200].decode("utf-8", "replace")
        return "ok", status, parsed, ""

    def doc_up(self):
        row_id = self.next_id()
        content = (f"soak document {row_id}\n" * 200).encode()
        outcome, status, parsed, detail = self.upload(f"/authdata/upload/{row_id}/soak", "insertEqDoc",
                                                      f"{row_id}.txt", content)
        if outcome == "ok":
            self.docs.append((parsed["execresult"]["LastInsertId"], len(content)))
        return outcome, status, parsed, detail, row_id

    def pic_up(self):
        row_id = self.next_id()
        outcome, status, parsed, detail = self.upload("/authdata/uploaderimage", "eqpic", f"{row_id}.png",
                                                      png(320, 240, row_id))
        if outcome == "ok":
            self.pics.append(parsed["execresult"]["LastInsertId"])
        return outcome, status, parsed, detail, row_id

    def fetch(self, path, good):
        outcome, status, text, detail = self.client.send("GET", path, None, {"token": self.client.token})
        if outcome == "ok" and not good(text):
            outcome, detail = "http", f"{len(text)} bytes: " + text[:80].decode("utf-8", "replace")
        return outcome, status, None, detail, ""

    def doc_get(self):
        doc, size = random.choice(self.docs)
        return self.fetch(f"/authdata/downloadfile/{doc}", lambda t: len(t) > 0 and (size is None or len(t) == size))

    def thumb(self):
        return self.fetch(f"/authdata/getthumbnailimage/{random.choice(self.pics)}",
                          lambda t: t.startswith(b"\x89PNG"))

    def workbook(self):
        self.workbooks += 1
        if self.workbooks % 2:
            body = {"name": "DownloadEquipment", "parammaps": {"pastureName": "北湖牧场"}}
        else:
            body = {"name": "DownloadMailReportJY", "date": "2024-05-06"}
        outcome, status, text, detail = self.client.send("POST", "/authdata/downloadmailreport", json.dumps(body))
        if outcome == "ok" and not text.startswith(b"PK"):
            outcome, detail = "fail", text[:200].decode("utf-8", "replace")
        return outcome, status, None, detail, ""


def list_of(parsed):
    data = parsed.get("data")
    rows = data.get("list") if isinstance(data, dict) else None
    return rows if isinstance(rows, list) else []


def written(parsed):
    data = parsed.get("data")
    return isinstance(data, dict) and data.get("RowsAffected", 0) >= 1 and "LastInsertId" in data


def end_with_parent():
    """Asks Linux to end this process when its parent goes (prctl PR_SET_PDEATHSIG)."""
    try:
        import ctypes
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def run_client(slot, args, token):
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    end_with_parent()
    random.seed(os.getpid() ^ int(time.time() * 1000))
    load = Load(Client(args.port, token, args.timeout), slot, args.doc, args.pic)
    calls = {"page": load.page, "row": load.row, "insert": load.insert, "tree": load.tree, "exec": load.exec,
             "doc-up": load.doc_up, "doc-get": load.doc_get, "pic-up": load.pic_up, "thumb": load.thumb,
             "workbook": load.workbook}
    cycle = [kind for kind, n in MIX.items() for _ in range(n)]
    deadline = args.start + args.duration
    with open(os.path.join(args.out_dir, f"client-{slot}.csv"), "w", newline="", buffering=1) as f:
        out = csv.writer(f)
        while time.time() < deadline:
            random.shuffle(cycle)
            for kind in cycle:
                if time.time() >= deadline:
                    break
                start = time.time()
                outcome, status, _, detail, row_id = calls[kind]()
                out.writerow((f"{start:.4f}", f"{time.time():.4f}", kind, outcome, row_id, status, detail))
                time.sleep(args.pause)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--out-dir", required=True)
    p.add_argument("--doc", type=int, required=True, help="eq_doc id of a stored document")
    p.add_argument("--pic", type=int, required=True, help="eq_pic id of a stored picture")
    p.add_argument("--clients", type=int, default=32)
    p.add_argument("--duration", type=float, default=1800)
    p.add_argument("--timeout", type=float, default=30, help="seconds a request may take")
    p.add_argument("--pause", type=float, default=0.05, help="seconds between a client's requests")
    args = p.parse_args()
    args.start = time.time()
    token = os.environ["TOKEN"]
    procs = [multiprocessing.Process(target=run_client, args=(i, args, token), daemon=True)
             for i in range(args.clients)]
    def stop(signum, _frame):
        for proc in procs:
            if proc.is_alive():
                proc.terminate()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stop)
    for proc in procs:
        proc.start()
    # A request still running past its own time-out plus a margin is not waited for.
    hard_stop = args.start + args.duration + args.timeout + 10
    for proc in procs:
        proc.join(max(0.0, hard_stop - time.time()))
    stuck = [proc for proc in procs if proc.is_alive()]
    for proc in stuck:
        proc.terminate()
    for proc in stuck:
        proc.join(5)
    failed = sum(1 for proc in procs if proc.exitcode not in (0, None) and proc not in stuck)
    print(f"client: {len(procs)} processes, {len(stuck)} ended at the hard stop, {failed} failed", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
