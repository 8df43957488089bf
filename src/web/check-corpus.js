// Every corpus picture converted by the page's module, compared with the table of pinned
// frames and messages that the native converter is held to (tests/frames/frames.tsv).
//   node check-corpus.js MODULE_JS TABLE TESTDATA
// Exits 1 when any picture differs, except the known ones below, which are listed.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const { load } = require("./velmora-node.js");

// Two deliberately corrupt JPEGs (made to crash decoders) whose damaged data libjpeg-turbo
// turns into different garbage in the WebAssembly build; each build gives its own frame
// every time. The first decodes differently with libjpeg-turbo's x86 SIMD code (the
// native build's) and with its C code, whose results the WebAssembly build's vector
// routines keep exactly; the second differs from a native build without SIMD as well: its
// entropy data drives libjpeg-turbo's arithmetic past its range (its name says which),
// where code for another machine may give other values.
const kKnown = new Map([
  ["jpeg/jpeg-decoder/crashtest/dc-predictor-overflow.jpg", "corrupt; libjpeg-turbo's x86 SIMD against its C code"],
  ["jpeg/jpeg-decoder/crashtest/subtract-with-overflow.jpg", "corrupt; overflowing arithmetic in libjpeg-turbo"],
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
      // Read in pieces, as the page reads a File; the page's tests give bytes in memory.
      const { frame } = velmora.convert(path.join(testdata, picture), picture, {}, false);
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
