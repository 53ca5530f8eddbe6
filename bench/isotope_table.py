#!/usr/bin/env python3
"""The whole isotope Calculate click against IsoSpec's binned unit-mass mode, side by side.

Runs tessaline_bench once for the five formulas of the isotope benchmark and prints, per formula,
the time of the whole click (abundance file, passes, normalisation, centroid, redraw), the time of
the convolution passes alone, IsoSpec's binned mode at 99.99 % in the same run, and how many times
faster the click is than IsoSpec. Use a Release build:

    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BUILD_BENCH=ON
    cmake --build build/release --target tessaline_bench
    bench/isotope_table.py build/release/bench/tessaline_bench

TESSALINE_VECTOR_WIDTH (512, 256, 128 or 0 for the plain scalar loop) is passed through, so
`TESSALINE_VECTOR_WIDTH=256 bench/isotope_table.py ...` measures the 256-bit convolution.
"""
import json
import os
import subprocess
import sys

FORMULAS = [
    ("C6H6", "C6H6"),
    ("RuC30H24N6Cl2", "RuC30H24N6Cl2"),
    ("Insulin", "insulin C254H377N65O75S6"),
    ("Large70kDa", "C3000H4800N830O900S25"),
    ("Large300kDa", "C13000H21000N3600O3900S100"),
]


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/bench/tessaline_bench"
    min_time = sys.argv[2] if len(sys.argv) > 2 else "0.5"
    names = "|".join(f for f, _ in FORMULAS)
    run = subprocess.run(
        [binary, "--benchmark_format=json", f"--benchmark_min_time={min_time}",
         f"--benchmark_filter=^(IsotopeCalculateClick|IsotopeConvolve|IsoSpecBinned)/({names})$"],
        check=True, capture_output=True, text=True)
    report = json.loads(run.stdout)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    # CPU time of the one thread: on a machine shared with builds the wall time counts the waits
    # for a core too. TESSALINE_WALL_TIME=1 prints the wall time instead.
    key = "real_time" if os.environ.get("TESSALINE_WALL_TIME") == "1" else "cpu_time"
    seconds = {}
    for b in report["benchmarks"]:
        seconds[b["name"]] = b[key] * scale[b["time_unit"]]
    ctx = report.get("context", {})
    print(f"# {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
          f"{ctx.get('mhz_per_cpu', '?')} MHz, build {ctx.get('library_build_type', '?')} "
          f"benchmark library; {key.replace('_', ' ')}, load average {os.getloadavg()[0]:.1f}")
    print(f"{'formula':34} {'click':>11} {'convolution':>12} {'IsoSpec binned':>15} {'IsoSpec/click':>14}")

    def fmt(s):
        if s is None:
            return "-"
        return f"{s * 1e3:.3f} ms" if s >= 1e-3 else f"{s * 1e6:.2f} us"

    for key, label in FORMULAS:
        click = seconds.get(f"IsotopeCalculateClick/{key}")
        conv = seconds.get(f"IsotopeConvolve/{key}")
        iso = seconds.get(f"IsoSpecBinned/{key}")
        ratio = f"{iso / click:.2f}x" if click and iso else "-"
        print(f"{label:34} {fmt(click):>11} {fmt(conv):>12} {fmt(iso):>15} {ratio:>14}")


if __name__ == "__main__":
    main()
