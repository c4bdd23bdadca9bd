#!/usr/bin/env python3
"""Compares two builds of bench_big_paper_bench on the whole job, interleaved.

Each round runs every case once in each build, in alternating order, each run a process of its
own pinned to the job's cores; a first run of each build is left out (page cache, fonts). It
prints each pair and, per case and phase, the medians of processor time and the median of the
pairs' differences with their range; a phase one of the builds does not measure is left out.
With --load, one busy process that streams through memory is pinned on each core the job does
not use, for the whole comparison.

  bench/compare_jobs.py --rounds 3 --job-cores 7 --load BASE_BINARY NEW_BINARY 640:0 640:1 1280:0

A case is pages:vertical, as the benchmark names them.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

PHASES = ["open_cpu_ms", "layout_cpu_ms", "first_print_cpu_ms", "print_cpu_ms", "bare_print_cpu_ms"]


def cores_of(spec):
    cores = set()
    for part in spec.split(","):
        first, _, last = part.partition("-")
        cores.update(range(int(first), int(last or first) + 1))
    return cores


def run_job(binary, cores, case):
    pages, vertical = case.split(":")
    name = f"BigPaper/pages:{pages}/vertical:{vertical}/iterations:1$"
    env = dict(os.environ, QN_BENCH_NO_OFFICE="1", QT_QPA_PLATFORM="offscreen")
    result = subprocess.run(["taskset", "-c", cores, binary, f"--benchmark_filter={name}",
                             "--benchmark_format=json"], env=env, capture_output=True, text=True, check=True)
    benchmarks = json.loads(result.stdout)["benchmarks"]
    if not benchmarks:
        sys.exit(f"{binary} has no case {case}")
    # A build from before a phase was measured leaves it out.
    return {phase: benchmarks[0][phase] for phase in PHASES if phase in benchmarks[0]}


def start_load(job_cores):
    busy = []
    for core in sorted(set(range(os.cpu_count())) - cores_of(job_cores)):
        busy.append(subprocess.Popen(["taskset", "-c", str(core), "nice", "-n", "19", "dd", "if=/dev/zero",
                                      "of=/dev/null", "bs=32M"], stderr=subprocess.DEVNULL))
    return busy


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--job-cores", default="7")
    parser.add_argument("--load", action="store_true")
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("cases", nargs="+")
    args = parser.parse_args()
    builds = [("base", args.base), ("new", args.new)]
    busy = start_load(args.job_cores) if args.load else []
    try:
        for _, binary in builds:
            run_job(binary, args.job_cores, args.cases[0])
        runs = {case: {name: [] for name, _ in builds} for case in args.cases}
        for round_number in range(1, args.rounds + 1):
            for case in args.cases:
                for name, binary in builds if round_number % 2 else reversed(builds):
                    runs[case][name].append(run_job(binary, args.job_cores, case))
                base, new = runs[case]["base"][-1], runs[case]["new"][-1]
                print(f"round {round_number} {case}: " +
                      "  ".join(f"{p[:-7]} {base[p]:.0f} -> {new[p]:.0f}" for p in PHASES if p in base and p in new),
                      flush=True)
    finally:
        for process in busy:
            process.kill()
    print("case phase: base and new medians (ms of processor time), pair median (range)")
    for case in args.cases:
        for phase in PHASES:
            if any(phase not in run for name, _ in builds for run in runs[case][name]):
                continue
            base = [run[phase] for run in runs[case]["base"]]
            new = [run[phase] for run in runs[case]["new"]]
            pairs = [n - b for b, n in zip(base, new)]
            middle = statistics.median(base)
            print(f"{case} {phase[:-7]}: {middle:.0f} {statistics.median(new):.0f} "
                  f"{statistics.median(pairs):+.0f} ({100 * statistics.median(pairs) / middle:+.1f} %) "
                  f"({min(pairs):+.0f} .. {max(pairs):+.0f})")


if __name__ == "__main__":
    main()
