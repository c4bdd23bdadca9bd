#!/usr/bin/env python3
"""Instructions per key of bench_sample_keystroke_bench, by callgrind.

Runs the benchmark program under callgrind once for each filter given, one run after the other,
and prints for each benchmark the instructions per key twice: what callgrind counted inside
TimedEdit (the edit, its repaint, the window's idle turn and the repaint after it: one turn of the
event loop) and inside TimedKeyUntilPagesStand (that and every idle turn after it until the pages
stand), each over the calls of it.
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

KEY_AND_TURN = "TimedEdit"
UNTIL_PAGES_STAND = "TimedKeyUntilPagesStand"


def part_counts(path):
    """The benchmark a callgrind part was written for and, for each of the two timed functions,
    the calls of it and the instructions counted inside them."""
    names = {}
    benchmark = None
    counts = {KEY_AND_TURN: [0, 0], UNTIL_PAGES_STAND: [0, 0]}
    target = None
    pending_calls = None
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
                    name = names.get(named.group(1), "")
                    target = next((timed for timed in counts if timed + "(" in name), None)
                continue
            if line.startswith("calls="):
                pending_calls = int(line.split("=", 1)[1].split()[0]) if target is not None else None
                continue
            if pending_calls is not None:
                # The line after a call holds the instructions counted inside it.
                counts[target][0] += pending_calls
                counts[target][1] += int(line.split()[1])
                pending_calls = None
                continue
    return benchmark, counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("filters", nargs="+")
    parser.add_argument("--min-time", default="0.01", help="--benchmark_min_time of each run")
    args = parser.parse_args()
    print(f"{'benchmark':70} {'keys':>5} {'key and turn/key':>18} {'until stand/key':>18}", flush=True)
    for pattern in args.filters:
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "callgrind.out")
            subprocess.run(
                ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--toggle-collect=*" + UNTIL_PAGES_STAND + "*",
                 "--callgrind-out-file=" + out, args.program,
                 "--benchmark_filter=" + pattern, "--benchmark_min_time=" + args.min_time],
                check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            totals = {}
            order = []
            for name in os.listdir(folder):
                benchmark, counts = part_counts(os.path.join(folder, name))
                if benchmark is None:
                    continue
                if benchmark not in totals:
                    order.append(benchmark)
                    totals[benchmark] = {timed: [0, 0] for timed in counts}
                for timed, (calls, total) in counts.items():
                    totals[benchmark][timed][0] += calls
                    totals[benchmark][timed][1] += total
        for benchmark in sorted(order):
            per_key = {timed: total / calls if calls else float("nan") for timed, (calls, total) in totals[benchmark].items()}
            keys = totals[benchmark][UNTIL_PAGES_STAND][0]
            print(f"{benchmark:70} {keys:5} {per_key[KEY_AND_TURN]:18,.0f} {per_key[UNTIL_PAGES_STAND]:18,.0f}",
                  flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
