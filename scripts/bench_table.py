#!/usr/bin/env python3
"""Reads the JSON results of the benchmark programs and prints the table of budgets: each row's
time per operation beside its budget, and the rows that show how costs grow with the work.

Usage: scripts/bench_table.py RESULT.json...
"""
import json
import sys

# (title, benchmark name, budget in ms or None); a row with several names takes the slowest.
BUDGETS = [
    ("Save a 100-copy return, beyond the flushes", ["BM_SaveReturn100BeyondFlushes"], 1.0),
    ("Save a 100-copy return, with its flushes", ["BM_SaveReturn100"], None),
    ("Load a 100-copy return", ["BM_LoadReturn100"], 0.5),
    ("Recalculate a 100-copy return, tempmethod 2", ["BM_CalcAll/copies:100/tempmethod:2"], 0.5),
    ("Print 100 copies to a disk file, draft", ["BM_PrintDraft/copies:100"], 50.0),
    ("Print 100 copies to a disk file, data only", ["BM_PrintDataOnly/copies:100"], 50.0),
    ("List 500 returns in a directory of 5,000 files (slowest order)",
     [f"BM_ListReturns/returns:500/files:5000/order:{k}" for k in range(1, 5)], 10.0),
    ("Page through the descriptions of 500 returns (5,000 files)",
     ["BM_PageDescriptions/returns:500/files:5000"], 10.0),
    ("Snapshot of a 100-copy return in the idle wait, changed", ["BM_RecoverySnapshot100Changed"],
     None),
    ("Snapshot of a 100-copy return in the idle wait, unchanged",
     ["BM_RecoverySnapshot100Unchanged"], None),
    ("Exit with unchanged settings (no write)", ["BM_ExitUnchangedSettings"], None),
]
GROWTH = [
    ("List returns", "BM_ListReturns/returns:{}/files:{}/order:2",
     [(50, 50), (500, 500), (50, 5000), (500, 5000)], "{} returns, {} files"),
    ("Page descriptions", "BM_PageDescriptions/returns:{}/files:{}",
     [(50, 50), (500, 500), (50, 5000), (500, 5000)], "{} returns, {} files"),
    ("Open a name", "BM_OpenReadClose/files:{}", [(50,), (500,), (5000,)], "{} files"),
    ("Recalculate, tempmethod 2", "BM_CalcAll/copies:{}/tempmethod:2", [(10,), (50,), (100,)],
     "{} copies"),
    ("Print, draft", "BM_PrintDraft/copies:{}", [(1,), (10,), (100,)], "{} copies"),
]

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


cpu = {}  # processor time per operation, beside the wall-clock time the budgets are held to


def load(paths):
    times = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
                continue
            unit = UNIT[b.get("time_unit", "ns")]
            times[b["name"]] = b["real_time"] * unit
            cpu[b["name"]] = b["cpu_time"] * unit
    return times


def fmt(ms):
    return f"{ms * 1e3:8.1f} us" if ms < 1 else f"{ms:8.2f} ms"


def main():
    times = load(sys.argv[1:])
    over = 0
    print(f"{'Work':66} {'Measured':>11}  {'Budget':>11}        {'(processor)':>11}")
    for title, names, budget in BUDGETS:
        found = [times[n] for n in names if n in times]
        if not found:
            print(f"{title:66} {'not run':>11}")
            over += 1
            continue
        name = max((n for n in names if n in times), key=lambda n: times[n])
        t = times[name]
        if budget is None:
            print(f"{title:66} {fmt(t)}  {'-':>11}        ({fmt(cpu[name]).strip()})")
            continue
        ok = t <= budget
        over += not ok
        verdict = "ok    " if ok else "OVER  "
        print(f"{title:66} {fmt(t)}  <={fmt(budget)} {verdict}({fmt(cpu[name]).strip()})")
    print()
    print("Growth with the work (time per operation)")
    for title, pattern, args, label in GROWTH:
        cells = []
        for a in args:
            t = times.get(pattern.format(*a))
            cells.append(f"{label.format(*a)}: {fmt(t).strip() if t is not None else 'not run'}")
        print(f"  {title:28} " + " | ".join(cells))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
