#!/usr/bin/env python3
"""Start-up to the first painted main window, against an empty Qt window in the same look.

Starts the program, the empty window (bench/startup/EmptyWindow.cpp: the same style, palette and
font, at the main window's size) and the same window with one label (the least that a window with
any text pays: Qt reads the system's font configuration for its first text) N times each, in a
random interleaving, each in a process of its own, and prints the median time from the start of
the process to the end of its first painting (wall clock, and the process's CPU time) and the
ratios. All report through TESSALINE_STARTUP_PROBE and end at once, so none pays for closing its
windows.

The program starts in a scratch copy of the shipped data set (as ./run starts it in the per-user
data folder) with a scratch configuration folder. It needs a display: run it under Xvfb, e.g.

    Xvfb :25 -screen 0 1366x768x24 & DISPLAY=:25 openbox &
    DISPLAY=:25 bench/startup.py build/release/src/ui/tessaline \
        build/release/bench/tessaline_startup_empty [N] [OTHER_PROGRAM]

With OTHER_PROGRAM (another build of the program, say the one before a change), it starts in the
same interleaving and is reported beside the program, so that both ratios come from one run.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start_once(argv, cwd, env):
    """Wall and CPU seconds from the start of the process to its first painting, and the size.

    A build that reports the main thread's CPU time too gives it as a fourth value (else None)."""
    start = time.monotonic_ns()
    run = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, text=True, timeout=60)
    fields = {}
    for line in run.stdout.splitlines():
        if line.startswith("first-paint "):
            fields = dict(kv.split("=") for kv in line.split()[1:])
    if not fields:
        raise SystemExit(f"{argv[0]} painted nothing (exit {run.returncode}): {run.stderr[-2000:]}")
    main_cpu = int(fields["main_cpu_ns"]) * 1e-9 if "main_cpu_ns" in fields else None
    return ((int(fields["monotonic_ns"]) - start) * 1e-9, int(fields["cpu_ns"]) * 1e-9,
            (int(fields["width"]), int(fields["height"])), main_cpu)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    program, empty = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    other = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    if "DISPLAY" not in os.environ and "QT_QPA_PLATFORM" not in os.environ:
        raise SystemExit("no DISPLAY: run it under Xvfb (see --help)")
    scratch = tempfile.mkdtemp(prefix="tessaline-startup-")
    try:
        data = os.path.join(scratch, "data")
        shutil.copytree(os.path.join(HERE, "..", "datafiles"), data)
        env = dict(os.environ, TESSALINE_STARTUP_PROBE="1",
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_DATA_HOME=os.path.join(scratch, "share"))
        # Once each first: the main window's size for the empty window, and a warm file cache.
        _, _, size, _ = start_once([program], data, env)
        empty_argv = [empty, str(size[0]), str(size[1])]
        start_once(empty_argv, data, env)
        label_argv = empty_argv + ["Formula Weight"]
        runs = [("program", [program]), ("empty", empty_argv), ("label", label_argv)]
        if other:
            start_once([other], data, env)
            runs.append(("other", [other]))
        names = [name for name, _ in runs]
        runs = runs * n
        random.shuffle(runs)
        wall = {name: [] for name in names}
        cpu = {name: [] for name in names}
        main_cpu = {name: [] for name in names}
        load = os.getloadavg()[0]
        for name, argv in runs:
            w, c, _, m = start_once(argv, data, env)
            wall[name].append(w)
            cpu[name].append(c)
            main_cpu[name].append(m if m is not None else float("nan"))
        med = {k: (statistics.median(wall[k]), statistics.median(cpu[k]),
                   statistics.median(main_cpu[k])) for k in wall}
        print(f"# {n} starts of each in a random order, main window {size[0]}x{size[1]}; load "
              f"average {load:.1f} before, {os.getloadavg()[0]:.1f} after")
        print("what          | wall (median) | CPU (median) | main thread CPU (median)")
        for k in names:
            print(f"{k:13} | {med[k][0] * 1e3:10.1f} ms | {med[k][1] * 1e3:9.1f} ms | "
                  f"{med[k][2] * 1e3:21.1f} ms")
        for p in [p for p in ("program", "other") if p in names]:
            for k in ("empty", "label"):
                print(f"{p + '/' + k:13} | {med[p][0] / med[k][0]:11.2f}x | "
                      f"{med[p][1] / med[k][1]:10.2f}x | {med[p][2] / med[k][2]:22.2f}x")
        if other:
            print(f"# other: {other}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
