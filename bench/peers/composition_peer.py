#!/usr/bin/env python3
"""Composing typed formulas: Tessaline beside the npm peer mf-parser, on the same 10,000 formulas.

Tessaline's figure is the benchmark CliCompositionLarge (bench/CliBench.cpp: 10,000 mixed formulas
through `tessaline-cli composition -` in one process, the data set loaded once per run), per
formula; the peer's is `new MF(text).getInfo()` timed in one node process after a warm-up
(mf_parser_composition_bench.js) on the formulas of the same mix that it reads. The real program
is also timed on the mix from a file, and its output size checked against the benchmark's, so
that both read the same formulas.

    bench/peers/install_isotopic_distribution.sh      # once: mf-parser comes with it
    python3 bench/peers/composition_peer.py --build build/rel [--repetitions 5]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The kinds of CliBench.cpp's MixedFormulas, '#' replaced by a count that varies with the index.
KINDS = ["[Ru(bpy)3]Cl2·#H2O", "C#H6", "CuSO4·#H2O", "Pd(PPh3)#", "[Co(NH3)6]Cl#", "K2[PtCl4]",
         "La0.7Sr0.3MnO3", "YBa2Cu3O6.5", "C8H10N4O2", "NaOAc·#H2O", "RuCl2(PPh3)#",
         "[Fe(Cp*)2]PF6", "Cu(MeCN)4BF4", "C#H2#O#", "Mg(THF)2Br2", "C#H#N#O#S2", "Ca(OH)2",
         "CDCl3", "[Ni(H2O)6](NO3)2·#H2O", "C60"]


def mixed_formulas(n):
    out = []
    for i in range(n):
        f = bytearray(KINDS[i % len(KINDS)].encode())
        while b'#' in f:
            at = f.find(b'#')  # a byte position, as std::string::find gives it
            f[at:at + 1] = str(1 + (i // 20 + at) % 9 * (at % 3 + 1)).encode()
        out.append(f.decode())
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--build', default=os.path.join(ROOT, 'build', 'rel'), help='a Release build folder')
    ap.add_argument('--repetitions', type=int, default=5)
    ap.add_argument('--count', type=int, default=10000)
    args = ap.parse_args()

    formulas = mixed_formulas(args.count)
    text = ''.join(f + '\n' for f in formulas)
    with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False, encoding='utf-8') as f:
        f.write(text)
        mix = f.name
    try:
        bench = os.path.join(args.build, 'bench', 'tessaline_bench')
        run = subprocess.run([bench, '--benchmark_filter=^CliCompositionLarge/%d$' % args.count,
                              '--benchmark_format=json', '--benchmark_repetitions=%d' % args.repetitions,
                              '--benchmark_report_aggregates_only=false'],
                             capture_output=True, text=True, check=True)
        results = [b for b in json.loads(run.stdout)['benchmarks'] if b.get('run_type') == 'iteration']
        scale = {'ms': 1e-3, 'us': 1e-6, 'ns': 1e-9, 's': 1.0}
        ours_real = [b['real_time'] * scale[b['time_unit']] / args.count for b in results]
        ours_cpu = [b['cpu_time'] * scale[b['time_unit']] / args.count for b in results]
        output_bytes = results[0]['outputBytes']

        cli = os.path.join(args.build, 'src', 'cli', 'tessaline-cli')
        walls = []
        for _ in range(args.repetitions):
            with open(mix, 'rb') as stdin:
                start = time.perf_counter()
                done = subprocess.run([cli, 'composition', '-', '--data', os.path.join(ROOT, 'datafiles')],
                                      stdin=stdin, capture_output=True, check=True)
                walls.append(time.perf_counter() - start)
        if len(done.stdout) != int(output_bytes):
            sys.exit('the mix differs from the benchmark\'s: %d output bytes, the benchmark %d'
                     % (len(done.stdout), output_bytes))

        with open(mix, 'rb') as stdin:
            peer = subprocess.run(['node', os.path.join(HERE, 'mf_parser_composition_bench.js'),
                                   '--repetitions=%d' % args.repetitions],
                                  stdin=stdin, capture_output=True, text=True, check=True)
        theirs = json.loads(peer.stdout)
    finally:
        os.unlink(mix)

    # CPU time on both sides: the peer's is its process's CPU time, and a busy machine stretches
    # wall times.
    ours = statistics.median(ours_cpu)
    print('Composing a typed formula, %d mixed formulas (median of %d runs)' % (args.count, args.repetitions))
    print('  Tessaline, in-process (CliCompositionLarge): %.2f us per formula CPU (wall %.2f us)'
          % (ours * 1e6, statistics.median(ours_real) * 1e6))
    print('  tessaline-cli composition - < mix (process, data load included): %.2f us per formula, best %.1f ms'
          % (statistics.median(walls) / args.count * 1e6, min(walls) * 1e3))
    print('  mf-parser new MF(text).getInfo(), node %s: %.2f us per formula (CPU, %d of %d formulas read)'
          % (subprocess.run(['node', '--version'], capture_output=True, text=True).stdout.strip(),
             theirs['perFormula'] * 1e6, theirs['read'], theirs['formulas']))
    print('  ratio mf-parser / Tessaline (CPU per formula): %.2f' % (theirs['perFormula'] / ours))
    print('  refused by mf-parser (%d distinct texts):' % len(theirs['refused']))
    for r in theirs['refused']:
        print('    %-28s %s' % (r['formula'], r['message']))


if __name__ == '__main__':
    main()
