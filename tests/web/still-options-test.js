// Every option that shapes a still (still-cases.js), converted by the page's module under
// node, the picture read in pieces as the page reads a File: the native converter's frame,
// preview and message.
//   node still-options-test.js MODULE_JS NATIVE_CONVERTER TESTDATA
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const { load } = require("../../src/web/velmora-node.js");
const { stillCases, nativeStill, compareStill } = require("./still-cases.js");

async function main() {
  const [modulePath, converter, testdata] = process.argv.slice(2);
  const velmora = await load(modulePath);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-still-"));
  let passed = 0, failed = 0;
  try {
    for (const c of stillCases(velmora.table, testdata)) {
      let got;
      try {
        got = velmora.convert(c.picture, c.name, c.options);
      } catch (error) {
        got = { message: error.message };
      }
      const problem = compareStill(c, got, nativeStill(converter, c.picture, c.options, work),
                                   nativeStill(converter, c.picture, c.without, work));
      if (problem) {
        failed += 1;
        console.log(problem);
      } else {
        passed += 1;
      }
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`still options under node: ${passed} passed, ${failed} failed`);
  process.exit(failed || !passed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
