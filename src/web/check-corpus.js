// Every corpus picture converted by the page's module, compared with the table of pinned
// frames and messages that the native converter is held to (tests/frames/frames.tsv).
//   node check-corpus.js MODULE_JS TABLE TESTDATA
// Exits 1 when any picture differs, except the known ones below, which are listed.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const { load } = require("./velmora-node.js");

// Deliberately corrupt JPEGs whose damaged rows come out of libjpeg-turbo differently
// without its SIMD code (the native build has it, the WebAssembly build cannot): the
// corrupt data decodes to different garbage, each build's consistently.
const kKnown = new Map([
  ["jpeg/jpeg-decoder/crashtest/imagetestsuite/b0b8914cc5f7a6eff409f16d8cc236c5.jpg", "corrupt data; decoded without SIMD"],
  ["jpeg/jpeg-decoder/crashtest/subtract-with-overflow.jpg", "corrupt data; decoded without SIMD"],
]);

async function main() {
  const [modulePath, tablePath, testdata] = process.argv.slice(2);
  const velmora = await load(modulePath);
  const lines = fs.readFileSync(tablePath, "utf8").split("\n").filter(Boolean);
  let differ = 0, known = 0;
  for (const line of lines) {
    const [picture, pinned] = line.split("\t");
    let now;
    try {
      const { frame } = velmora.convert(fs.readFileSync(path.join(testdata, picture)), picture);
      now = "frame " + crypto.createHash("sha256").update(frame).digest("hex");
    } catch (error) {
      now = "error " + error.message.split("\n")[0];
    }
    if (now === pinned) continue;
    if (kKnown.has(picture)) {
      known += 1;
      console.log(`${picture}\n  known to differ (${kKnown.get(picture)})\n  pinned: ${pinned}\n  now:    ${now}`);
      continue;
    }
    differ += 1;
    console.log(`${picture}\n  pinned: ${pinned}\n  now:    ${now}`);
  }
  console.log(`${lines.length} corpus files checked with the WebAssembly build, ${differ} differ from the pinned table` +
              (known ? `, ${known} known to differ` : ""));
  process.exit(lines.length > 0 && differ === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
