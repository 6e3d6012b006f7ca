#!/usr/bin/env python3
"""Every walk of the product next to the kit's 8-thread walk floor (walk-limit -t 8), warm and cold.

    bench/walks.py [--runs N] [--cold-runs N] [--only REGEX] [--no-cold] [--also-8]

Rows (trees from the bench kit's make-tree.py, outside /tmp since the deep scan skips /tmp):
  deep scan (scanHidden)     start_storage_scan on meta1m
  treemap depth 3            get_treemap_data maxDepth 3 on meta1m-nolinks (the treemap follows
                             links to directories above its limit; the kit tree links to its root)
  large files (defaults)     get_large_files on meta1m-nolinks
  large folders (defaults)   get_large_folders on meta1m-nolinks
Each row's floor is walk-limit -t 8 on the same tree, run in the same round (runs interleaved
row after row, so drifts of a shared machine hit every row alike); the ratio is median over
median. Peak memory is the largest max RSS seen.

Cold: the page cache, dentries and inodes are dropped before every single run
(sync; echo 3 > /proc/sys/vm/drop_caches). Needs root; skipped with a message otherwise.

Env: BENCH_KIT (../shared/bench-kit beside the repository), BENCH_DATA (/var/tmp/velmora-bench),
VELMORA_INVOKE (velmora-invoke in BENCH_BUILD, default build/ in the repository).
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
# Found as bench/common.sh finds them for the shell scripts.
KIT = os.environ.get("BENCH_KIT", os.path.normpath(os.path.join(REPO, "..", "shared", "bench-kit")))
DATA = os.environ.get("BENCH_DATA", "/var/tmp/velmora-bench")
INVOKE = os.environ.get("VELMORA_INVOKE", os.path.join(os.environ.get("BENCH_BUILD", os.path.join(REPO, "build")), "velmora-invoke"))
BIN = os.path.join(DATA, "bin")
ALSO_8 = False


def tree(name, *extra):
    path = os.path.join(DATA, name)
    if not os.path.isdir(path):
        subprocess.run([sys.executable, os.path.join(KIT, "make-tree.py"), "meta", "--files", "1000000",
                        "--out", path, *extra], check=True, stdout=subprocess.DEVNULL)
    return path


def rows():
    links = tree("meta1m")
    nolinks = tree("meta1m-nolinks", "--symlink-fraction", "0")
    inv = lambda cmd, args: [INVOKE, cmd, json.dumps(args)]
    out = [
        ("deep scan (scanHidden)", links, inv("start_storage_scan", {"targetPath": links, "scanHidden": True})),
        ("treemap depth 3", nolinks, inv("get_treemap_data", {"targetPath": nolinks, "maxDepth": 3})),
        ("large files (defaults)", nolinks, inv("get_large_files", {"targetPath": nolinks})),
        ("large folders (defaults)", nolinks, inv("get_large_folders", {"targetPath": nolinks})),
    ]
    if ALSO_8:
        # The same work on exactly the floor's 8 threads: the engine's own cost, apart from the
        # share of a busy machine that more threads would take.
        out += [(name + " [8 threads]", t, ["env", "VELMORA_WALK_THREADS=8", *argv]) for name, t, argv in out]
    return out


def measure(argv, out_path):
    with tempfile.NamedTemporaryFile("r", dir=DATA, suffix=".m") as res:
        with open(out_path, "wb") as out:
            subprocess.run([os.path.join(BIN, "measure"), res.name, *argv], stdout=out, stderr=subprocess.DEVNULL)
        wall, user, sys_, rss, code = res.read().split()
    return float(wall), float(user) + float(sys_), int(rss) / 1024.0, int(code)


def drop_caches():
    subprocess.run(["sync"], check=True)
    with open("/proc/sys/vm/drop_caches", "w") as f:
        f.write("3\n")


def run(mode, selected, runs):
    floors = {}
    samples = {}
    jobs = []
    for name, t, argv in selected:
        if t not in floors:
            floors[t] = ("walk-limit -t 8 (%s)" % os.path.basename(t), [os.path.join(BIN, "walk-limit"), "-q", "-t", "8", t])
            jobs.append((floors[t][0], floors[t][1]))
        jobs.append((name, argv))
    scratch = tempfile.mkdtemp(dir=DATA, prefix="walks.")
    if mode == "warm":
        for label, argv in jobs:  # warm-up, answer kept
            measure(argv, os.path.join(scratch, re.sub(r"\W+", "_", label) + ".out"))
    for _ in range(runs):
        for label, argv in jobs:
            if mode == "cold":
                drop_caches()
            w, c, r, code = measure(argv, os.devnull)
            samples.setdefault(label, []).append((w, c, r, code))
    out = []
    for name, t, _ in selected:
        floor = floors[t][0]
        fw = statistics.median(s[0] for s in samples[floor])
        s = samples[name]
        w = statistics.median(x[0] for x in s)
        out.append((mode, name, w, statistics.median(x[1] for x in s), max(x[2] for x in s), fw, w / fw,
                    [x[0] for x in s], [x[0] for x in samples[floor]], any(x[3] for x in s)))
    return out, scratch


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cold-runs", type=int, default=3)
    ap.add_argument("--only", default=None)
    ap.add_argument("--no-cold", action="store_true")
    ap.add_argument("--also-8", action="store_true", help="also run every row on exactly 8 walk threads")
    a = ap.parse_args()
    global ALSO_8
    ALSO_8 = a.also_8
    if not os.path.exists(os.path.join(BIN, "measure")) or not os.path.exists(os.path.join(BIN, "walk-limit")):
        subprocess.run([os.path.join(KIT, "build.sh")], env={**os.environ, "BENCH_BIN": BIN}, check=True)
    selected = [r for r in rows() if not a.only or re.search(a.only, r[0])]
    results, scratch = run("warm", selected, a.runs)
    if a.no_cold:
        pass
    elif os.geteuid() != 0 or not os.access("/proc/sys/vm/drop_caches", os.W_OK):
        print("cold runs skipped: dropping the page cache needs root", file=sys.stderr)
    else:
        results += run("cold", selected, a.cold_runs)[0]
    print("| cache | work | median wall s | cpu s | peak RSS MiB | floor 8t s | ratio | runs (s) | floor runs (s) |")
    print("|---|---|---:|---:|---:|---:|---:|---|---|")
    for mode, name, w, c, r, fw, ratio, runs, fruns, failed in results:
        print("| %s | %s%s | %.3f | %.3f | %.1f | %.3f | %.2fx | %s | %s |" % (
            mode, name, " (FAILED)" if failed else "", w, c, r, fw, ratio,
            " ".join("%.2f" % x for x in runs), " ".join("%.2f" % x for x in fruns)))
    print("answers of the warm-up runs: %s" % scratch, file=sys.stderr)


if __name__ == "__main__":
    main()
