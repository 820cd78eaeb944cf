"""Report of the fault benchmark, from the client's requests, the fault timeline and the ids of the
rows in the table at the end.
  python3 bench/faults_report.py REQUESTS.csv TIMELINE TABLE_IDS --read-timeout 5
TIMELINE lines are "epoch-seconds event [n]", event one of load, kill, up, stop, cont.
"""
import argparse
import collections
import csv
import re

OUTCOMES = ("ok", "ok-empty", "fail", "http", "conn", "timeout")
NOT_ANSWERED = ("conn", "timeout")
ACKED = ("ok", "ok-empty")
# An answered failure that says the connection was lost may have come after the commit had reached
# the server: its outcome is unknown to the service as well.
UNKNOWN_TEXT = re.compile(r"lost connection|gone away|\b2013\b|\b2006\b|unknown", re.I)


def load_requests(path):
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    for r in rows:
        r["start"], r["end"] = float(r["start"]), float(r["end"])
    return rows


def load_faults(path):
    """(load start, [(name, begin, end)])"""
    load, faults, open_fault = None, [], None
    for line in open(path):
        parts = line.split()
        if not parts:
            continue
        t, event, n = float(parts[0]), parts[1], (parts[2] if len(parts) > 2 else "")
        if event == "load":
            load = t
        elif event in ("kill", "stop"):
            open_fault = (f"SIGKILL {n}" if event == "kill" else "SIGSTOP", t)
        elif event in ("up", "cont") and open_fault:
            faults.append((open_fault[0], open_fault[1], t))
            open_fault = None
    return load, faults


def phases_of(faults):
    """[(name, begin, end)] covering all time: before, each fault, after each fault."""
    inf = float("inf")
    out = [("before faults", -inf, faults[0][1] if faults else inf)]
    for i, (name, begin, end) in enumerate(faults):
        state = "server down" if name.startswith("SIGKILL") else "server stopped"
        out.append((f"{name} ({state})", begin, end))
        out.append((f"after {name}", end, faults[i + 1][1] if i + 1 < len(faults) else inf))
    return out


def rel(t, t0):
    return "end" if t == float("inf") else ("start" if t == -float("inf") else f"{t - t0:5.1f}")


def print_phases(requests, phases, t0):
    print("Answers by phase (a request counts in the phase where it started; times in s from the load's start)")
    head = f"  {'phase':<26} {'from':>5} {'to':>5}  {'kind':<6} {'total':>6}" + "".join(f" {o:>8}" for o in OUTCOMES)
    print(head)
    for name, begin, end in phases:
        for kind in ("read", "write"):
            rs = [r for r in requests if r["kind"] == kind and begin <= r["start"] < end]
            counts = collections.Counter(r["outcome"] for r in rs)
            label = name if kind == "read" else ""
            span = (rel(begin, t0), rel(end, t0)) if kind == "read" else ("", "")
            print(f"  {label:<26} {span[0]:>5} {span[1]:>5}  {kind + 's':<6} {len(rs):>6}"
                  + "".join(f" {counts.get(o, 0):>8}" for o in OUTCOMES))
    print("  ok: answered ok with the data of a success; ok-empty: answered ok without it (no rows list for a")
    print("  read, no RowsAffected=1 for a write); fail: answered failure; http: other HTTP status or body;")
    print("  conn: connection error; timeout: no answer within the client's time-out")


def recovery(requests, faults, phases):
    """Per fault: (name, back, first ok read end, time reads were ok again, failed reads after)"""
    out = []
    for name, _, back in faults:
        nxt = next(p[2] for p in phases if p[0] == f"after {name}")
        # Reads still running when the next fault began tell about that fault, not this one.
        reads = sorted((r for r in requests if r["kind"] == "read" and back <= r["start"] and r["end"] < nxt),
                       key=lambda r: r["start"])
        first_ok = next((r["end"] - back for r in reads if r["outcome"] == "ok"), None)
        bad = [i for i, r in enumerate(reads) if r["outcome"] != "ok"]
        tail = reads[bad[-1] + 1:] if bad else reads
        steady = tail[0]["end"] - back if tail else None
        out.append((name, back, first_ok, steady, len(bad)))
    return out


def print_recovery(rows, t0):
    print("\nReads after the server is back (target: ok again in under 2 s)")
    print(f"  {'fault':<10} {'back at':>8} {'first ok read':>14} {'reads ok again':>15} {'failed reads after':>19}")
    for name, back, first_ok, steady, bad in rows:
        f = "never" if first_ok is None else f"+{first_ok:.2f} s"
        s = "never" if steady is None else f"+{steady:.2f} s"
        print(f"  {name:<10} {back - t0:>7.1f}s {f:>14} {s:>15} {bad:>19}")
    print("  reads ok again: end of the first read of the run of ok reads that lasts to the next fault;")
    print("  counted are the reads that started after the server was back and ended before the next fault")


def print_stop(requests, faults, read_timeout, t0):
    stops = [f for f in faults if f[0] == "SIGSTOP"]
    if not stops:
        return
    _, begin, end = stops[0]
    over = [r for r in requests if r["start"] < end and r["end"] > begin]
    print(f"\nRequests overlapping the SIGSTOP ({end - begin:.1f} s stop; target: longest about the database"
          f" read time-out, {read_timeout:g} s)")
    if not over:
        print("  none")
        return
    for kind in ("read", "write"):
        rs = [r for r in over if r["kind"] == kind]
        if not rs:
            continue
        longest = max(rs, key=lambda r: r["end"] - r["start"])
        slow = sum(1 for r in rs if r["end"] - r["start"] > read_timeout + 1)
        print(f"  {kind + 's':<6} {len(rs):>6} overlapping, longest {longest['end'] - longest['start']:6.2f} s"
              f" (started {longest['start'] - t0:.1f} s, {longest['outcome']}), {slow} longer than {read_timeout + 1:g} s")


def print_writes(requests, table_ids, kind="write", title="Acknowledged writes against the table at the end"):
    """Prints the writes of `kind` against the row ids found at the end; gives the count of
    acknowledged writes missing and of rows present whose write was answered as a failure."""
    writes = [r for r in requests if r["kind"] == kind]
    present = set(table_ids)
    sent = {int(r["row_id"]) for r in writes}

    def is_present(r):
        return int(r["row_id"]) in present

    acked = [r for r in writes if r["outcome"] in ACKED]
    failed = [r for r in writes if r["outcome"] not in ACKED + NOT_ANSWERED]
    unanswered = [r for r in writes if r["outcome"] in NOT_ANSWERED]
    lost = [r for r in acked if not is_present(r)]
    failed_present = [r for r in failed if is_present(r) and not UNKNOWN_TEXT.search(r["detail"])]
    unknown = [r for r in failed + unanswered
               if is_present(r) and (r["outcome"] in NOT_ANSWERED or UNKNOWN_TEXT.search(r["detail"]))]

    print("\n" + title)
    print(f"  acknowledged writes missing from the table: {len(lost)} (target 0)"
          f" [{sum(r['outcome'] == 'ok' for r in lost)} answered with RowsAffected=1,"
          f" {sum(r['outcome'] == 'ok-empty' for r in lost)} answered ok without it]")
    print(f"  rows present whose write was answered as a failure: {len(failed_present)} (target 0)")
    print(f"  unknown outcome (present, answer lost or saying the connection was lost): {len(unknown)}")
    print("  raw totals:")
    print(f"    writes sent {len(writes)}; by outcome: "
          + ", ".join(f"{o} {sum(r['outcome'] == o for r in writes)}" for o in OUTCOMES))
    for label, rs in (("answered ok", acked), ("answered failure", failed), ("not answered", unanswered)):
        n = sum(map(is_present, rs))
        print(f"    {label:<17} {len(rs):>7}: {n} present, {len(rs) - n} missing")
    print(f"    rows in the table {len(present)}; rows no write of this run sent: {len(present - sent)}")
    return len(lost), len(failed_present)


def print_messages(requests):
    counts = collections.Counter((r["kind"], r["outcome"], r["detail"][:110]) for r in requests if r["outcome"] != "ok")
    if not counts:
        return
    print("\nMost frequent answers other than ok (kind, outcome, answer or error)")
    for (kind, outcome, detail), n in counts.most_common(10):
        print(f"  {n:>7}  {kind:<5} {outcome:<8} {detail}")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("requests")
    p.add_argument("timeline")
    p.add_argument("table_ids")
    p.add_argument("--read-timeout", type=float, default=5)
    args = p.parse_args()
    requests = load_requests(args.requests)
    load, faults = load_faults(args.timeline)
    t0 = load if load is not None else min((r["start"] for r in requests), default=0.0)
    table_ids = [int(x) for x in open(args.table_ids).read().split()]

    print("Fault timeline (s from the load's start)")
    for name, begin, end in faults:
        print(f"  {name:<10} {begin - t0:6.1f} .. {end - t0:6.1f}  ({end - begin:.1f} s until the server answered again)")
    phases = phases_of(faults)
    print()
    print_phases(requests, phases, t0)
    print_recovery(recovery(requests, faults, phases), t0)
    print_stop(requests, faults, args.read_timeout, t0)
    print_writes(requests, table_ids)
    print_messages(requests)


if __name__ == "__main__":
    main()
