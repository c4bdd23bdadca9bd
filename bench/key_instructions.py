#!/usr/bin/env python3
"""Instructions per key of bench_sample_keystroke_bench, by callgrind.

Runs the benchmark program under callgrind once for each filter given, one run after the other,
and prints for each benchmark the instructions per key: what callgrind counted inside TimedEdit
(the edit, its repaint, the window's idle turn and the repaint after it) over the calls of it.
The program turns callgrind's instrumentation on around each key alone, so that making the
paper runs at a fraction of callgrind's cost, and writes each benchmark's counts apart under its
name.

    bench/key_instructions.py build/bench/bench/bench_sample_keystroke_bench \\
        '^SampleKeystroke/pages:640/vertical:0/at:(start|end)$'
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

TIMED = "TimedEdit"


def part_counts(path):
    """The benchmark a callgrind part was written for, the calls of TimedEdit and the
    instructions counted inside it."""
    names = {}
    benchmark = None
    calls = 0
    total = 0
    pending_calls = None
    target_is_timed = False
    with open(path, encoding="utf-8", errors="replace") as out:
        for line in out:
            line = line.rstrip("\n")
            if line.startswith("desc: Trigger: Client Request: "):
                benchmark = line.split(": ", 2)[2].split(":", 1)[1].strip()
                continue
            named = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line)
            if named:
                if named.group(2):
                    names[named.group(1)] = named.group(2)
                if line.startswith("cfn="):
                    target_is_timed = TIMED in names.get(named.group(1), "")
                continue
            if line.startswith("calls="):
                pending_calls = int(line.split("=", 1)[1].split()[0]) if target_is_timed else None
                continue
            if pending_calls is not None:
                calls += pending_calls
                pending_calls = None
                continue
            if line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
    return benchmark, calls, total


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("filters", nargs="+")
    parser.add_argument("--min-time", default="0.01", help="--benchmark_min_time of each run")
    args = parser.parse_args()
    print(f"{'benchmark':70} {'keys':>5} {'instructions/key':>18}", flush=True)
    for pattern in args.filters:
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "callgrind.out")
            subprocess.run(
                ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--toggle-collect=*" + TIMED + "*",
                 "--callgrind-out-file=" + out, args.program,
                 "--benchmark_filter=" + pattern, "--benchmark_min_time=" + args.min_time],
                check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            counts = {}
            order = []
            for name in os.listdir(folder):
                benchmark, calls, total = part_counts(os.path.join(folder, name))
                if benchmark is None:
                    continue
                if benchmark not in counts:
                    order.append(benchmark)
                    counts[benchmark] = [0, 0]
                counts[benchmark][0] += calls
                counts[benchmark][1] += total
        for benchmark in sorted(order):
            calls, total = counts[benchmark]
            per_key = total / calls if calls else float("nan")
            print(f"{benchmark:70} {calls:5} {per_key:18,.0f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
