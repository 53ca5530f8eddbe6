#!/usr/bin/env python3
"""The isotope pattern beside every peer mode, from one run.

Runs tessaline_bench once, with repetitions in a random order (Google Benchmark's random
interleaving), and the npm peer (bench/peers/, installed by
bench/peers/install_isotopic_distribution.sh) in one node process, and prints per formula:
Tessaline's pattern (parse, compute, normalise); the whole click, headless and in the program's
isotope window (Qt's offscreen platform, the window painted); each IsoSpec mode at its loosest
setting that keeps every bin of at least 0.001 % of the base within 0.1 % (with that setting and
the coverage), the best of them, the npm peer, the ratios, today's passes (the convolution atom by
atom) and the arithmetic floor of the element powers (their multiply-adds at the machine's
measured peak rate). Times are the median CPU time of the repetitions. Use a Release build:

    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release --target tessaline_bench
    bench/peers/install_isotopic_distribution.sh      # once, for the npm column
    bench/isotope_table.py build/release/bench/tessaline_bench [repetitions] [min_time]

TESSALINE_VECTOR_WIDTH (512, 256, 128) is passed through.
"""
import json
import os
import statistics
import subprocess
import sys

FORMULAS = [
    ("C6H6", "C6H6", "C6H6"),
    ("RuC30H24N6Cl2", "RuC30H24N6Cl2", "RuC30H24N6Cl2"),
    ("Insulin", "insulin C254H377N65O75S6", "C254H377N65O75S6"),
    ("Large70kDa", "C3000H4800N830O900S25", "C3000H4800N830O900S25"),
    ("Large300kDa", "C13000H21000N3600O3900S100", "C13000H21000N3600O3900S100"),
    ("Large1MDa", "C43000H70000N12000O13000S330", "C43000H70000N12000O13000S330"),
]
MODES = ["Binned", "TotalProb", "Threshold"]
# Peer cells that tessaline_bench leaves out, and why.
NOT_RUN = {
    ("Binned", "Large300kDa"): "over 20 minutes for the settings tried",
    ("Binned", "Large1MDa"): "minutes for each setting tried",
    ("TotalProb", "Large300kDa"): "its fine structure needs gigabytes",
    ("Threshold", "Large300kDa"): "its fine structure needs gigabytes",
    ("TotalProb", "Large1MDa"): "its fine structure needs gigabytes",
    ("Threshold", "Large1MDa"): "its fine structure needs gigabytes",
}
HERE = os.path.dirname(os.path.abspath(__file__))


def fmt(s):
    if s is None:
        return "-"
    if s >= 1:
        return f"{s:.2f} s"
    return f"{s * 1e3:.3f} ms" if s >= 1e-3 else f"{s * 1e6:.2f} us"


def run_bench(binary, repetitions, min_time):
    names = "|".join(f for f, _, _ in FORMULAS)
    run = subprocess.run(
        [binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
         f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true",
         f"--benchmark_filter=^(IsotopeFmaPeak|((IsotopeCalculateClick|IsotopeWindowClick|IsotopePattern|IsotopeConvolve|"
         f"IsoSpec(Binned|TotalProb|Threshold))/({names})))$"],
        check=True, capture_output=True, text=True)
    report = json.loads(run.stdout)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times, counters = {}, {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        times.setdefault(name, []).append(b["cpu_time"] * scale[b["time_unit"]])
        counters[name] = b
    return report.get("context", {}), {k: statistics.median(v) for k, v in times.items()}, counters


def run_npm(repetitions):
    script = os.path.join(HERE, "peers", "isotopic_distribution_bench.js")
    if not os.path.isdir(os.path.join(HERE, "peers", "node_modules", "isotopic-distribution")):
        return {}
    run = subprocess.run(["node", script, f"--repetitions={repetitions}"]
                         + [f"{k}={f}" for k, _, f in FORMULAS],
                         check=True, capture_output=True, text=True)
    out = {}
    for line in run.stdout.splitlines():
        r = json.loads(line)
        out[r["name"]] = r
    return out


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/tessaline_bench"
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    min_time = sys.argv[3] if len(sys.argv) > 3 else "0.2"
    load = os.getloadavg()[0]
    ctx, t, c = run_bench(binary, repetitions, min_time)
    npm = run_npm(repetitions)
    peak = c.get("IsotopeFmaPeak", {}).get("multiplyAddsPerNs")
    print(f"# {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz; median CPU time of {repetitions} repetitions in a "
          f"random order; load average {load:.1f} before, {os.getloadavg()[0]:.1f} after; peak "
          f"{peak or 0:.1f} multiply-adds per ns at {int(c.get('IsotopeFmaPeak', {}).get('bits', 0))} bits")
    head = ["formula", "pattern", "click", "click/pattern", "window click",
            "window click/pattern"] + [f"IsoSpec {m}" for m in MODES] + [
        "best peer mode", "best/pattern", "npm", "npm/pattern", "passes", "passes/pattern",
        "floor", "pattern/floor"]
    rows = [head]
    for key, label, _ in FORMULAS:
        pattern = t.get(f"IsotopePattern/{key}")
        click = t.get(f"IsotopeCalculateClick/{key}")
        window = t.get(f"IsotopeWindowClick/{key}")
        row = [label, fmt(pattern), fmt(click), f"{click / pattern:.1f}x" if click and pattern else "-",
               fmt(window), f"{window / pattern:.1f}x" if window and pattern else "-"]
        best = None
        for m in MODES:
            name = f"IsoSpec{m}/{key}"
            if name not in t:
                row.append(f"not run ({NOT_RUN.get((m, key), 'not in this build')})")
                continue
            cov = c[name].get("coverage", 0)
            setting = c[name].get("setting", 0)
            row.append(f"{fmt(t[name])} ({setting:.10g}, {cov * 100:.1f} %)")
            if cov >= 1 and (best is None or t[name] < best[1]):
                best = (m, t[name])
        row.append(f"{best[0]} {fmt(best[1])}" if best else "-")
        row.append(f"{best[1] / pattern:.2f}x" if best and pattern else "-")
        n = npm.get(key)
        row.append(f"{fmt(n['median_cpu_seconds'])} ({n['peaks_above_0_001_percent']} peaks)" if n else "-")
        row.append(f"{n['median_cpu_seconds'] / pattern:.2f}x" if n and pattern else "-")
        passes = t.get(f"IsotopeConvolve/{key}")
        row.append(fmt(passes))
        row.append(f"{passes / pattern:.1f}x" if passes and pattern else "-")
        work = c.get(f"IsotopePattern/{key}", {}).get("multiplyAdds", 0)
        floor = work / peak * 1e-9 if work and peak else None
        row.append(fmt(floor) if floor else "- (passes)")
        row.append(f"{pattern / floor:.2f}x" if floor and pattern else "-")
        rows.append(row)
    widths = [max(len(r[i]) for r in rows) for i in range(len(head))]
    for r in rows:
        print(" | ".join(v.ljust(w) for v, w in zip(r, widths)))


if __name__ == "__main__":
    main()
