"""Report of the soak benchmark, from the client's requests (OUT_DIR/client-*.csv), the fault timeline,
the service's memory and descriptor samples and the row ids of each write kind found at the end.
  python3 bench/soak_report.py --requests DIR --timeline FILE --samples FILE --tables DIR
      --duration S --window S --warmup S --service running|"exited ..."
TIMELINE as bench/faults_report.py reads it; SAMPLES lines are "epoch-seconds rss-kB descriptors";
TABLES holds KIND.ids (the row ids present, one a line) for each write kind and exec.partial (the
bills whose lines are not both there).
"""
import argparse
import array
import collections
import csv
import glob
import math
import os

from faults_report import OUTCOMES, load_faults, phases_of, print_writes
from soak_client import MIX, WRITES

GROWTH_LIMIT = 0.05  # memory and descriptors from the end of the warm-up to the end
P99_LIMIT = 1.5      # last window's p99 against the first's
FIELDS = ("start", "end", "kind", "outcome", "row_id", "status", "detail")


def read_requests(folder, t0, window):
    """(counts[kind][outcome], durations[(kind, window)], write requests, others by (kind, outcome, detail))"""
    counts = collections.defaultdict(collections.Counter)
    durations = collections.defaultdict(lambda: array.array("d"))
    writes, others, starts = [], collections.Counter(), []
    for path in sorted(glob.glob(os.path.join(folder, "client-*.csv"))):
        with open(path, newline="") as f:
            for values in csv.reader(f):
                if len(values) != len(FIELDS):
                    continue  # a line cut by the hard stop
                r = dict(zip(FIELDS, values))
                start, end = float(r["start"]), float(r["end"])
                kind, outcome = r["kind"], r["outcome"]
                counts[kind][outcome] += 1
                durations[(kind, int((start - t0) // window))].append(end - start)
                starts.append((start, outcome))
                if kind in WRITES:
                    writes.append({"kind": kind, "outcome": outcome, "row_id": r["row_id"], "detail": r["detail"]})
                if outcome != "ok":
                    others[(kind, outcome, r["detail"][:100].strip())] += 1
    return counts, durations, writes, others, starts


def percentile(values, q):
    if not values:
        return None
    ordered = sorted(values)
    return ordered[max(0, math.ceil(q * len(ordered)) - 1)]


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.0f}"


def print_outcomes(counts):
    print("Requests by outcome")
    print(f"  {'kind':<9} {'total':>8}" + "".join(f" {o:>8}" for o in OUTCOMES))
    total = collections.Counter()
    for kind in MIX:
        c = counts.get(kind, collections.Counter())
        total.update(c)
        print(f"  {kind:<9} {sum(c.values()):>8}" + "".join(f" {c.get(o, 0):>8}" for o in OUTCOMES))
    print(f"  {'all':<9} {sum(total.values()):>8}" + "".join(f" {total.get(o, 0):>8}" for o in OUTCOMES))
    print("  ok-empty: answered ok without what a success carries (no rows, no row written, no record);")
    print("  http: another status or a body not what was asked (size, picture, workbook); conn, timeout: no answer")


def print_windows(durations, windows, window):
    print(f"\nLatency p50/p99 in ms by {window / 60:g}-minute window (by the request's start; every outcome)")
    spans = [f"{w * window / 60:g}-{(w + 1) * window / 60:g}" for w in range(windows)]
    print(f"  {'kind':<9}" + "".join(f" {s:>13}" for s in spans) + f" {'p99 last/first':>15}")
    verdicts = {}
    for kind in MIX:
        cells, p99s = [], []
        for w in range(windows):
            d = durations.get((kind, w), [])
            p99 = percentile(d, 0.99)
            p99s.append(p99)
            cells.append(f"{ms(percentile(d, 0.5))}/{ms(p99)}")
        first, last = p99s[0], p99s[-1]
        ratio = last / first if first and last is not None else None
        verdicts[kind] = ratio
        shown = "-" if ratio is None else f"{ratio:.2f}"
        print(f"  {kind:<9}" + "".join(f" {c:>13}" for c in cells) + f" {shown:>15}")
    counts = [sum(len(durations.get((k, w), [])) for k in MIX) for w in range(windows)]
    print(f"  {'requests':<9}" + "".join(f" {n:>13}" for n in counts))
    return verdicts


def read_samples(path, t0):
    out = []
    for line in open(path):
        parts = line.split()
        if len(parts) == 3:
            out.append((float(parts[0]) - t0, int(parts[1]), int(parts[2])))
    return out


def print_samples(samples):
    print("\nThe service's resident memory and open descriptors")
    print(f"  {'minute':>6} {'RSS MB':>8} {'fds':>6}")
    for t, rss, fds in samples:
        print(f"  {t / 60:>6.1f} {rss / 1024:>8.1f} {fds:>6}")


def growth(samples, warmup):
    """(base sample, last sample, RSS growth, descriptor growth) from the end of the warm-up"""
    after = [s for s in samples if s[0] >= warmup - 5]
    if len(after) < 2:
        return None
    base, last = after[0], after[-1]
    return base, last, (last[1] - base[1]) / base[1], (last[2] - base[2]) / base[2]


def print_faults(timeline, starts):
    t0, faults = load_faults(timeline)
    if not faults:
        print("\nNo database kill in the timeline")
        return
    print("\nAnswers around the database kill (all kinds; a request counts in the phase where it started)")
    for name, begin, end in faults:
        print(f"  {name}: killed at {(begin - t0) / 60:.2f} min, answering again {end - begin:.1f} s later")
    print(f"  {'phase':<26}" + f" {'total':>8}" + "".join(f" {o:>8}" for o in OUTCOMES))
    for name, begin, end in phases_of(faults):
        c = collections.Counter(o for s, o in starts if begin <= s < end)
        print(f"  {name:<26} {sum(c.values()):>8}" + "".join(f" {c.get(o, 0):>8}" for o in OUTCOMES))


def read_ids(folder, kind):
    path = os.path.join(folder, f"{kind}.ids")
    return [int(x) for x in open(path).read().split()] if os.path.exists(path) else []


def print_others(others):
    if not others:
        return
    print("\nMost frequent answers other than ok (kind, outcome, answer or error)")
    for (kind, outcome, detail), n in others.most_common(12):
        print(f"  {n:>7}  {kind:<8} {outcome:<8} {detail}")


def verdict(ok):
    return "PASS" if ok else "FAIL"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--requests", required=True)
    p.add_argument("--timeline", required=True)
    p.add_argument("--samples", required=True)
    p.add_argument("--tables", required=True)
    p.add_argument("--duration", type=float, required=True)
    p.add_argument("--window", type=float, required=True)
    p.add_argument("--warmup", type=float, required=True)
    p.add_argument("--service", required=True, help='"running" or how it ended')
    args = p.parse_args()
    t0, _ = load_faults(args.timeline)
    windows = max(1, math.ceil(args.duration / args.window - 1e-6))

    counts, durations, writes, others, starts = read_requests(args.requests, t0, args.window)
    print_outcomes(counts)
    ratios = print_windows(durations, windows, args.window)
    samples = read_samples(args.samples, t0)
    print_samples(samples)
    print_faults(args.timeline, starts)

    lost = failed_present = 0
    for kind in WRITES:
        n_lost, n_failed = print_writes(writes, read_ids(args.tables, kind), kind,
                                        f"Acknowledged writes of kind {kind} against the table at the end")
        lost, failed_present = lost + n_lost, failed_present + n_failed
    partial_path = os.path.join(args.tables, "exec.partial")
    partial = int(open(partial_path).read().strip() or 0) if os.path.exists(partial_path) else 0
    print(f"\n  bills of the executor trees without both their lines: {partial} (target 0)")
    print_others(others)

    print("\nTargets")
    print(f"  {verdict(args.service == 'running')}  no crash of the service: {args.service}")
    print(f"  {verdict(lost == 0 and failed_present == 0 and partial == 0)}  no acknowledged write lost:"
          f" {lost} lost, {failed_present} present though answered as failures, {partial} partial bills")
    g = growth(samples, args.warmup)
    if g is None:
        print(f"  FAIL  memory and descriptors flat: fewer than two samples after minute {args.warmup / 60:g}")
    else:
        base, last, rss, fds = g
        print(f"  {verdict(rss < GROWTH_LIMIT)}  memory flat after minute {base[0] / 60:.1f}:"
              f" {base[1] / 1024:.1f} MB -> {last[1] / 1024:.1f} MB at minute {last[0] / 60:.1f}"
              f" ({rss * 100:+.1f} %, limit {GROWTH_LIMIT * 100:g} %)")
        print(f"  {verdict(fds < GROWTH_LIMIT)}  descriptors flat after minute {base[0] / 60:.1f}:"
              f" {base[2]} -> {last[2]} ({fds * 100:+.1f} %, limit {GROWTH_LIMIT * 100:g} %)")
    over = [k for k, r in ratios.items() if r is None or r > P99_LIMIT]
    worst = max((r for r in ratios.values() if r is not None), default=None)
    print(f"  {verdict(not over)}  p99 of the last window within {P99_LIMIT:g} x the first's, every kind:"
          + (f" worst {worst:.2f}" if worst is not None else "")
          + (f"; over: {', '.join(over)}" if over else ""))


if __name__ == "__main__":
    main()
