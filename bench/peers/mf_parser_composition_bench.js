// Times the npm peer mf-parser on typed formulas, in one node process: new MF(text).getInfo()
// (the formula read, its atoms, mass and monoisotopic mass), as Tessaline composes a formula.
// Reads the formulas from standard input, one a line. The formulas it cannot read are left out
// of the timing and named. After a warm-up pass, the whole list is timed several times; prints
// one JSON object: the median CPU time per read formula in seconds, how many it read, and the
// distinct texts it refused with its message.
//     node bench/peers/mf_parser_composition_bench.js [--repetitions=5] < formulas.txt
'use strict';
const fs = require('fs');
const path = require('path');
const { MF } = require(path.join(__dirname, 'node_modules', 'mf-parser'));

let repetitions = 5;
for (const a of process.argv.slice(2))
  if (a.startsWith('--repetitions=')) repetitions = Number(a.split('=')[1]);

const all = fs.readFileSync(0, 'utf8').split('\n').map((l) => l.replace(/\r$/, '')).filter((l) => l.trim());
const read = [];
const refused = new Map();
for (const f of all) {
  try {
    new MF(f).getInfo();
    read.push(f);
  } catch (e) {
    if (!refused.has(f)) refused.set(f, String(e.message));
  }
}

function cpuSeconds() {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1e6;
}

let sink = 0;
function pass() {
  for (const f of read) sink += new MF(f).getInfo().mass;
}
pass(); // warm-up: the JIT compiles the parser
pass();
const times = [];
for (let r = 0; r < repetitions; ++r) {
  const start = cpuSeconds();
  pass();
  times.push((cpuSeconds() - start) / read.length);
}
times.sort((a, b) => a - b);
console.log(
  JSON.stringify({
    perFormula: times[Math.floor(times.length / 2)],
    best: times[0],
    formulas: all.length,
    read: read.length,
    refused: [...refused.entries()].map(([formula, message]) => ({ formula, message })),
    sink: sink > 0,
  }),
);
