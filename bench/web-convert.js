// Mean seconds of converting one picture file with the page's module under node, the
// module loaded once, after one run that warms it up.
//   node web-convert.js MODULE_JS PICTURE RUNS
"use strict";

const path = require("path");
const { load } = require(path.join(__dirname, "../src/web/velmora-node.js"));

(async () => {
  const [modulePath, picture, runs] = process.argv.slice(2);
  const velmora = await load(modulePath);
  // The file read in pieces, as the page's worker reads a File.
  const once = () => velmora.convert(picture, path.basename(picture));
  once();
  const start = process.hrtime.bigint();
  for (let i = 0; i < Number(runs); i++) once();
  console.log(Number(process.hrtime.bigint() - start) / 1e9 / Number(runs));
})();
