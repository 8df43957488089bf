// Mean seconds of converting one picture file with the page's module under node, the
// module loaded once, after one run that warms it up: the time that passed and the
// process's CPU time (all of node's threads), on one line.
//   node web-convert.js MODULE_JS PICTURE RUNS
"use strict";

const path = require("path");
const { load } = require(path.join(__dirname, "../src/web/velmora-node.js"));

(async () => {
  const [modulePath, picture, runs] = process.argv.slice(2);
  const velmora = await load(modulePath);
  // The file read in pieces, as the page's worker reads a File; the frame alone, as the
  // native converter's -o writes it (velmora.convert makes no preview either).
  const once = () => velmora.convert(picture, path.basename(picture), {}, false);
  once();
  const cpuStart = process.cpuUsage();
  const start = process.hrtime.bigint();
  for (let i = 0; i < Number(runs); i++) once();
  const wall = Number(process.hrtime.bigint() - start) / 1e9 / Number(runs);
  const cpu = process.cpuUsage(cpuStart);
  console.log(wall, (cpu.user + cpu.system) / 1e6 / Number(runs));
})();
