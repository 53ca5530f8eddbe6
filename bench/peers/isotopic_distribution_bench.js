// Times the npm peer isotopic-distribution on the isotope benchmark's formulas, in one node
// process: parse, compute and normalise to a base peak of 100 (getPeaks), peaks joined within
// 0.5 Da so that each nominal mass is one peak (its unit-mass mode). Each formula is warmed up
// first; then the repetitions of all formulas run in a random order. Prints one JSON object per
// formula: median CPU time per pattern in seconds, the repetitions, and the peaks of at least
// 0.001 % of the base.
//     node bench/peers/isotopic_distribution_bench.js NAME=FORMULA ... [--repetitions=5]
'use strict';
const path = require('path');
const { IsotopicDistribution } = require(path.join(__dirname, 'node_modules', 'isotopic-distribution'));

function pattern(formula) {
  return new IsotopicDistribution(formula, { fwhm: 0.5 }).getPeaks({ maxValue: 100 });
}

function cpuSeconds() {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1e6;
}

// Runs enough calls for about `seconds` of CPU and returns the CPU time of one.
function timeOne(formula, seconds) {
  let n = 1;
  for (;;) {
    const start = cpuSeconds();
    for (let i = 0; i < n; ++i) pattern(formula);
    const took = cpuSeconds() - start;
    if (took >= seconds || n >= 1 << 20) return took / n;
    n = took > 0 ? Math.max(n * 2, Math.ceil((n * seconds * 1.2) / took)) : n * 10;
  }
}

const args = process.argv.slice(2);
let repetitions = 5;
let minTime = 0.3;
const formulas = [];
for (const a of args) {
  if (a.startsWith('--repetitions=')) repetitions = Number(a.split('=')[1]);
  else if (a.startsWith('--min-time=')) minTime = Number(a.split('=')[1]);
  else {
    const eq = a.indexOf('=');
    formulas.push({ name: a.slice(0, eq), formula: a.slice(eq + 1) });
  }
}
for (const f of formulas) {
  timeOne(f.formula, minTime / 2); // warm-up
  f.times = [];
  f.peaks = pattern(f.formula).filter((p) => p.y >= 0.001).length;
}
const order = [];
for (let r = 0; r < repetitions; ++r) for (const f of formulas) order.push(f);
for (let i = order.length - 1; i > 0; --i) {
  const j = Math.floor(Math.random() * (i + 1));
  [order[i], order[j]] = [order[j], order[i]];
}
for (const f of order) f.times.push(timeOne(f.formula, minTime));
for (const f of formulas) {
  const sorted = [...f.times].sort((a, b) => a - b);
  console.log(
    JSON.stringify({
      name: f.name,
      formula: f.formula,
      median_cpu_seconds: sorted[Math.floor(sorted.length / 2)],
      repetitions: f.times,
      peaks_above_0_001_percent: f.peaks,
    }),
  );
}
