#!/usr/bin/env python3
"""Turns Google Benchmark JSON results into BENCHMARKS.md.

bench/ratios.tsv lists the acceptance figures, one per line, tab-separated:
    figure  subject-benchmark  anchor-benchmark  target  unit
where unit is 'speed' (ratio = anchor time / subject time, so higher is faster), 'time'
(ratio = subject time / anchor time, lower is better) or 'rate' (iterations per second of the subject,
anchor '-'). A target of '-' reports the figure without a verdict. Benchmark names are matched exactly."""

import json
import os
import sys


def load(results_dir):
    benchmarks, context = {}, None
    for name in sorted(os.listdir(results_dir)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(results_dir, name)) as handle:
            data = json.load(handle)
        context = context or data.get("context", {})
        for entry in data.get("benchmarks", []):
            # With repetitions, the median of each benchmark stands for it.
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") != "median":
                    continue
                entry["name"] = entry["run_name"]
            entry["binary"] = name[:-5]
            benchmarks[entry["name"]] = entry
    # Figures may name a benchmark without its argument suffix (/real_time, /min_time:3.000 ...).
    for full, entry in list(benchmarks.items()):
        benchmarks.setdefault(full.split("/")[0], entry)
    return benchmarks, context or {}


def nanoseconds(entry):
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def human_time(ns):
    for unit, size in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= size:
            return f"{ns / size:.3f} {unit}"
    return f"{ns:.1f} ns"


def main():
    ratios_path, results_dir = sys.argv[1], sys.argv[2]
    benchmarks, context = load(results_dir)
    lines = ["# Benchmarks", "",
             "Written by `scripts/benchmarks.sh` from one run of every benchmark binary. Each figure is",
             "compared with its anchor measured in the same run: the repetitions of a binary's benchmarks run",
             "interleaved in random order, and each figure is the median of its repetitions; the machine may be",
             "shared and noisy.", "",
             f"- CPUs: {context.get('num_cpus', '?')} at {context.get('mhz_per_cpu', '?')} MHz",
             f"- Date: {context.get('date', '?')}",
             f"- Google Benchmark library build: {context.get('library_build_type', '?')}", "",
             "## Acceptance figures", "",
             "| Figure | Subject | Anchor | Ratio | Target | Met |", "|---|---|---|---|---|---|"]
    if os.path.exists(ratios_path):
        with open(ratios_path) as handle:
            for raw in handle:
                if not raw.strip() or raw.startswith("#"):
                    continue
                figure, subject, anchor, target, unit = raw.rstrip("\n").split("\t")
                if unit == "rate":
                    if subject not in benchmarks:
                        lines.append(f"| {figure} | `{subject}` | - | not measured | {target} | - |")
                        continue
                    s = nanoseconds(benchmarks[subject])
                    rate = 1e9 / s
                    met = "-" if target == "-" else ("yes" if rate >= float(target.lstrip(">= ")) else "NO")
                    lines.append(f"| {figure} | `{subject}` {human_time(s)} | - | {rate:.0f}/s | "
                                 f"≥ {target.lstrip('>= ')}/s | {met} |")
                    continue
                if subject not in benchmarks or anchor not in benchmarks:
                    lines.append(f"| {figure} | `{subject}` | `{anchor}` | not measured | {target} | - |")
                    continue
                s, a = nanoseconds(benchmarks[subject]), nanoseconds(benchmarks[anchor])
                if unit == "speed":
                    ratio = a / s
                    bound = target.lstrip(">= ")
                    met = None if target == "-" else ratio >= float(bound)
                    target_text = "-" if target == "-" else f"≥ {bound}x"
                else:
                    ratio = s / a
                    bound = target.lstrip("<= ")
                    met = None if target == "-" else ratio <= float(bound)
                    target_text = "-" if target == "-" else f"≤ {bound}x time"
                verdict = "-" if met is None else ("yes" if met else "NO")
                lines.append(f"| {figure} | `{subject}` {human_time(s)} | `{anchor}` {human_time(a)} | "
                             f"{ratio:.2f}x | {target_text} | {verdict} |")
    lines += ["", "## Every benchmark", "", "| Binary | Benchmark | Time | Counters |", "|---|---|---|---|"]
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "binary", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "label"}
    for name, entry in benchmarks.items():
        if name != entry["name"]:
            continue
        counters = ", ".join(f"{key}={value:.4g}" if isinstance(value, float) else f"{key}={value}"
                             for key, value in entry.items() if key not in skip)
        lines.append(f"| {entry['binary']} | `{name}` | {human_time(nanoseconds(entry))} | {counters} |")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
