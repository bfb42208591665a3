#!/usr/bin/env python3
"""Runs every benchmark program pinned to one core with repetitions and prints one table of the
kernel against its peers: the work, the kernel's median time per item, the best peer's median, the
ratio (below 1 the kernel is faster), whether the peer's answers agreed with the kernel's, and the
accuracy each reported.

Benchmarks are named "<library>/<case>"; the kernel's library is "spl" (any name without a peer's
prefix counts as the kernel's). A peer's run sets the counter "agree" to the share of its answers,
checked before timing, that match the kernel's, and "peer_farther" to the share where a local
solver returned a farther answer (its misses). Each run reports its own accuracy in "error"; the
older names below are read where a program has not been changed to it.

Usage: tools/bench_table.py [--build DIR] [--core N] [--repetitions N] [--min-time S]
                            [--only NAME ...] [--peers-only] [--markdown] [--keep DIR | --from DIR]
"""

import argparse
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile

KERNEL_LIBRARY = "spl"
PEER_PREFIXES = ("occt", "sisl")
# The arm's own accuracy, in order of preference.
ACCURACY_COUNTERS = ("error", "worst_deviation", "deviation", "gap", "area_error", "boundary_deviation", "ours_off", "peer_off")
TIME_UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


# Programs that name their arms by function, "BM_<Kernel><Case>" beside "BM_Occt<Case>".
OCCT_FUNCTION = re.compile(r"^BM_Occt([A-Z]\w*)(/.*)?$")
KERNEL_FUNCTION = re.compile(r"^BM_[A-Z][a-z]+([A-Z]\w*)(/.*)?$")


def split_name(run_name):
    """(library, case): the library is the part before the first '/' when it names one."""
    head, _, rest = run_name.partition("/")
    if rest and (head == KERNEL_LIBRARY or head.startswith(PEER_PREFIXES)):
        return head, rest
    match = OCCT_FUNCTION.match(run_name)
    if match:
        return "occt", match.group(1) + (match.group(2) or "")
    return KERNEL_LIBRARY, run_name


def pair_functions(cases, order):
    """Joins a "BM_<Kernel><Case>" run to the "BM_Occt<Case>" peer run of the same case."""
    for case in list(order):
        match = KERNEL_FUNCTION.match(case)
        if not match or set(cases[case]) != {KERNEL_LIBRARY}:
            continue
        peer_case = match.group(1) + (match.group(2) or "")
        if peer_case in cases and KERNEL_LIBRARY not in cases[peer_case]:
            cases[peer_case][KERNEL_LIBRARY] = cases.pop(case)[KERNEL_LIBRARY]
            order.remove(case)


def ns_per_item(run):
    rate = run.get("items_per_second", 0.0)
    if rate > 0.0:
        return 1e9 / rate
    return run["real_time"] * TIME_UNIT_NS.get(run.get("time_unit", "ns"), 1.0)


def accuracy(run, library):
    # A peer's arm that measures both answers reports "kernel_gap" and "peer_gap".
    if library != KERNEL_LIBRARY and "peer_gap" in run:
        return run["peer_gap"]
    for name in ACCURACY_COUNTERS:
        if name in run:
            return run[name]
    return None


def run_program(path, core, repetitions, min_time, keep=None):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        out_path = out.name
    command = ["taskset", "-c", str(core), path, f"--benchmark_repetitions={repetitions}",
               "--benchmark_enable_random_interleaving=true", f"--benchmark_min_time={min_time}s",
               f"--benchmark_out={out_path}", "--benchmark_out_format=json"]
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            sys.stderr.write(f"{os.path.basename(path)} failed ({done.returncode}): {done.stderr[-400:]}\n")
        with open(out_path) as f:
            results = json.load(f)
        if keep:
            os.makedirs(keep, exist_ok=True)
            with open(os.path.join(keep, os.path.basename(path) + ".json"), "w") as f:
                json.dump(results, f)
        return results
    except (OSError, json.JSONDecodeError) as e:
        sys.stderr.write(f"{os.path.basename(path)}: no results ({e})\n")
        return None
    finally:
        os.unlink(out_path)


def collect(program, results):
    """Rows of one program: {case: {library: {times, agree, farther, accuracy, skipped}}}."""
    cases = {}
    order = []
    for run in results.get("benchmarks", []):
        if run.get("run_type") != "iteration":
            continue
        library, case = split_name(run.get("run_name", run["name"]))
        if case not in cases:
            cases[case] = {}
            order.append(case)
        arm = cases[case].setdefault(library, {"times": [], "agree": None, "farther": None, "accuracy": None,
                                               "kernel_accuracy": None, "skipped": None})
        if run.get("error_occurred"):
            arm["skipped"] = run.get("error_message", "skipped")
            continue
        arm["times"].append(ns_per_item(run))
        arm["agree"] = run.get("agree", arm["agree"])
        arm["farther"] = run.get("peer_farther", arm["farther"])
        arm["accuracy"] = accuracy(run, library)
        if "kernel_gap" in run:
            arm["kernel_accuracy"] = run["kernel_gap"]
    pair_functions(cases, order)
    rows = []
    # Interleaved repetitions come in random order: rows follow the case names, numbers by value.
    natural = lambda case: [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", case)]
    for case in sorted(order, key=natural):
        arms = cases[case]
        kernel = arms.get(KERNEL_LIBRARY)
        peers = {name: arm for name, arm in arms.items() if name != KERNEL_LIBRARY}
        rows.append(make_row(program, case, kernel, peers))
    return rows


def median(arm):
    return statistics.median(arm["times"]) if arm and arm["times"] else None


def make_row(program, case, kernel, peers):
    row = {"work": f"{program} {case}", "kernel": median(kernel), "peer": None, "peer_ns": None, "ratio": None,
           "agree": "", "kernel_accuracy": kernel["accuracy"] if kernel else None, "peer_accuracy": None}
    timed = {name: arm for name, arm in peers.items() if median(arm) is not None}
    if timed:
        name = min(timed, key=lambda n: median(timed[n]))
        arm = timed[name]
        row["peer"], row["peer_ns"] = name, median(arm)
        if row["kernel"] is not None:
            row["ratio"] = row["kernel"] / row["peer_ns"]
        row["peer_accuracy"] = arm["accuracy"]
        if arm["kernel_accuracy"] is not None and row["kernel_accuracy"] is None:
            row["kernel_accuracy"] = arm["kernel_accuracy"]
        if arm["agree"] is None:
            row["agree"] = "unchecked"
        elif arm["agree"] >= 1.0 - 1e-12:
            row["agree"] = "yes"
        else:
            row["agree"] = f"no ({100.0 * arm['agree']:.1f}%)"
        if arm["farther"] is not None and arm["farther"] > 0.0:
            row["agree"] += f", peer farther {100.0 * arm['farther']:.1f}%"
    elif peers:
        name, arm = next(iter(peers.items()))
        row["peer"] = name
        row["agree"] = "no (" + (arm["skipped"] or "not run") + ")"
    return row


def duration(ns):
    """Time per item with a unit that keeps three or four figures."""
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}" if ns < 100 * scale else f"{ns / scale:.0f} {unit}"
    return f"{ns:.3g} ns" if ns < 100 else f"{ns:.0f} ns"


def accuracy_text(value):
    return "-" if value is None else f"{value:.2g}"


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} logical cores, {platform.system()} {platform.release()}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "default"))
    parser.add_argument("--core", type=int, default=2, help="the core every program is pinned to")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds each repetition runs at least")
    parser.add_argument("--only", nargs="*", help="program names (bench_poly_roots or poly_roots)")
    parser.add_argument("--peers-only", action="store_true", help="only the rows timed against a peer")
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--keep", metavar="DIR", help="also write each program's results there as JSON")
    parser.add_argument("--from", dest="source", metavar="DIR", help="print the results kept there instead of running")
    args = parser.parse_args()

    programs = sorted(glob.glob(os.path.join(args.source, "bench_*.json") if args.source else
                                os.path.join(args.build, "bin", "bench_*")))
    if args.only:
        wanted = {name if name.startswith("bench_") else "bench_" + name for name in args.only}
        programs = [p for p in programs if os.path.basename(p).removesuffix(".json") in wanted]
    if not programs:
        sys.exit(f"no benchmark programs under {args.build}/bin")

    rows = []
    for path in programs:
        program = os.path.basename(path).removesuffix(".json")[len("bench_"):]
        if args.source:
            with open(path) as f:
                results = json.load(f)
        else:
            sys.stderr.write(f"running {program}\n")
            results = run_program(path, args.core, args.repetitions, args.min_time, args.keep)
        if results:
            rows.extend(collect(program, results))
    if args.peers_only:
        rows = [r for r in rows if r["peer"] is not None]

    header = ["work", "kernel", "peer", "peer time", "ratio", "answers agree", "kernel accuracy", "peer accuracy"]
    table = [[r["work"], duration(r["kernel"]), r["peer"] or "-", duration(r["peer_ns"]),
              "-" if r["ratio"] is None else f"{r['ratio']:.3f}", r["agree"] or "-",
              accuracy_text(r["kernel_accuracy"]), accuracy_text(r["peer_accuracy"])] for r in rows]
    print(f"Machine: {machine()}; pinned to core {args.core}; {args.repetitions} repetitions, medians;"
          f" time per item; ratio = kernel / peer.")
    print()
    if args.markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "|".join("---" if i in (0, 2, 5) else "---:" for i in range(len(header))) + "|")
        for line in table:
            print("| " + " | ".join(line) + " |")
    else:
        widths = [max(len(header[i]), *(len(line[i]) for line in table)) for i in range(len(header))]
        print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
        for line in table:
            print("  ".join(c.ljust(w) if i in (0, 2, 5) else c.rjust(w) for i, (c, w) in enumerate(zip(line, widths))))


if __name__ == "__main__":
    main()
