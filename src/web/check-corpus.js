// Every corpus picture converted by the page's module, compared with the tables of pinned
// frames and messages that the native converter is held to (tests/frames/*.tsv), each
// with the options its table was made with: the tables and their options are read from
// the native build's tests (ctest --show-only=json-v1), so that they are written once.
//   node check-corpus.js MODULE_JS CTEST_JSON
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
// The page carries no libtiff: with --all-kinds it refuses a TIFF in these words.
const kNoTiff = "error TIFF pictures are not built into this converter";

// The pinned tables of the native build's tests: [{name, table, testdata, arguments}].
function pinnedTables(listing) {
  const tests = JSON.parse(fs.readFileSync(listing, "utf8")).tests
    .filter((test) => /^corpus_frames_pinned/.test(test.name));
  return tests.map((test) => {
    const environment = (test.properties || []).find((property) => property.name === "ENVIRONMENT");
    const setting = (environment ? environment.value : []).find((value) => value.startsWith("CHECK_FRAMES_OPTIONS="));
    const options = setting ? setting.slice("CHECK_FRAMES_OPTIONS=".length).split(" ").filter(Boolean) : [];
    return { name: test.name, table: test.command[1], testdata: test.command[2], arguments: options };
  });
}

async function main() {
  const [modulePath, listing] = process.argv.slice(2);
  const velmora = await load(modulePath);
  const tables = pinnedTables(listing);
  if (!tables.some((t) => t.arguments.length === 0)) throw new Error("no pinned table without options in " + listing);
  let failed = 0;
  for (const { name, table, testdata, arguments: list } of tables) {
    const lines = fs.readFileSync(table, "utf8").split("\n").filter(Boolean);
    let differ = 0, known = 0;
    for (const line of lines) {
      const [picture, pinned] = line.split("\t");
      let now;
      try {
        // Read in pieces, as the page reads a File; the page's tests give bytes in memory.
        const { frame } = velmora.convert(path.join(testdata, picture), picture, list, false);
        now = "frame " + crypto.createHash("sha256").update(frame).digest("hex");
      } catch (error) {
        now = "error " + error.message.split("\n")[0];
      }
      if (now === pinned) continue;
      const why = kKnown.get(picture) ||
        (now === kNoTiff && /\.tiff?$/i.test(picture) ? "the page carries no libtiff" : null);
      if (why) {
        known += 1;
        if (kKnown.has(picture)) console.log(`${picture}\n  known to differ (${why})\n  pinned: ${pinned}\n  now:    ${now}`);
        continue;
      }
      differ += 1;
      console.log(`${name}: ${picture}\n  pinned: ${pinned}\n  now:    ${now}`);
    }
    console.log(`${path.basename(table)} (${list.join(" ") || "no options"}): ${lines.length} corpus files checked ` +
                `with the WebAssembly build, ${differ} differ from the pinned table` +
                (known ? `, ${known} known to differ` : ""));
    if (!lines.length || differ) failed += 1;
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
