#!/usr/bin/env python3
"""Times two commands in turn, each started directly (no shell), its
standard output sent to a file truncated before every run.

  pairs.py [-n PAIRS] [--cpu CPUS] A_OUT 'COMMAND A' B_OUT 'COMMAND B'

COMMAND is split as a shell splits words but run without one. The pairs
alternate which command goes first. Prints the median wall and CPU time
(user + system, of the command and what it waited for) of each, the median
of the pairs' ratios A/B with their range, and the load average before and
after. --cpu 0 runs both on processor 0 (as taskset -c 0 would).
"""
import argparse
import os
import shlex
import statistics
import subprocess
import time


def run(command, out, cpus):
    def pin():
        if cpus is not None:
            os.sched_setaffinity(0, cpus)

    with open(out, "wb") as sink:  # truncated
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=sink, stdin=subprocess.DEVNULL, preexec_fn=pin)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode not in (0, 1):
        raise SystemExit("%s: exit %d" % (command[0], child.returncode))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("-n", "--pairs", type=int, default=11)
    parser.add_argument("--cpu", help="processors, as 0 or 0,1")
    parser.add_argument("a_out")
    parser.add_argument("a")
    parser.add_argument("b_out")
    parser.add_argument("b")
    args = parser.parse_args()
    cpus = None if args.cpu is None else {int(c) for c in args.cpu.split(",")}
    a, b = shlex.split(args.a), shlex.split(args.b)
    load_before = os.getloadavg()
    run(a, args.a_out, cpus)  # warm the page cache
    run(b, args.b_out, cpus)
    times = {"a": [], "b": []}
    for k in range(args.pairs):
        order = [("a", a, args.a_out), ("b", b, args.b_out)]
        if k % 2:
            order.reverse()
        for name, command, out in order:
            times[name].append(run(command, out, cpus))
    load_after = os.getloadavg()
    wall = [x[0] / y[0] for x, y in zip(times["a"], times["b"])]
    cpu = [x[1] / y[1] if y[1] > 0 else float("nan") for x, y in zip(times["a"], times["b"])]
    for name in ("a", "b"):
        print("%s: wall %.4f s, cpu %.4f s (medians of %d)" % (
            name.upper(), statistics.median(t[0] for t in times[name]),
            statistics.median(t[1] for t in times[name]), args.pairs))
    print("A/B wall %.3f (%.3f to %.3f), cpu %.3f (%.3f to %.3f)" % (
        statistics.median(wall), min(wall), max(wall), statistics.median(cpu), min(cpu), max(cpu)))
    print("load %.2f %.2f %.2f before, %.2f %.2f %.2f after" % (load_before + load_after))


if __name__ == "__main__":
    main()
