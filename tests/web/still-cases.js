// Every option of the converter's table that shapes a still picture (all but --frames),
// with each of its choices or the values below, on a picture that shows it; and what the
// native converter writes for each. The page's tests (page-test.js, in each browser) and
// the module's under node (still-options-test.js) compare their conversion with it. An
// option the table gains fails them until it has a case here.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const kClips = path.join(__dirname, "clips");

const kJpeg = "jpeg/generated/testorig-444.jpg";
// The formats that index a palette need --palette; every other one is tried without it.
const kIndexed = ["i1", "i2", "i4", "i8"];

// {option, pictures (relative to TESTDATA, or clips/NAME), with: what the option needs beside
// it to show, values: a Choice's are its choices when not given, a switch's is true,
// or a function of the option's row that gives them, changes: false where the option rightly
// changes nothing}.
const kCases = [
  { option: "byte-order", pictures: ["jpeg/generated/testorig-444.jpg"] },
  { option: "colour-order", pictures: ["jpeg/generated/testorig-444.jpg"] },
  { option: "dither", pictures: ["jpeg/generated/testorig-444.jpg"] },
  { option: "dither", pictures: [kJpeg], with: { "pixel-format": "mono" } },
  { option: "dither", pictures: [kJpeg], with: { "pixel-format": "i4", palette: "auto" } },
  { option: "pixel-format", pictures: [kJpeg, "pngsuite/basn6a08.png"],
    values: (row) => row.choices.filter((name) => !kIndexed.includes(name) && name !== "planes") },
  { option: "pixel-format", pictures: [kJpeg], with: { palette: "auto" }, values: kIndexed },
  { option: "pixel-format", pictures: [kJpeg], with: { palette: "bwr" }, values: ["planes"] },
  { option: "bit-order", pictures: [kJpeg], with: { "pixel-format": "mono" } },
  { option: "bit-order", pictures: [kJpeg], with: { "pixel-format": "grey2" } },
  { option: "bit-order", pictures: [kJpeg], with: { "pixel-format": "mono", scan: "pages" }, values: ["msb"] },  // pages' own is lsb
  { option: "bit-order", pictures: [kJpeg], values: ["lsb"] },  // a usage error: an RGB565 word is no bits of pixels
  { option: "scan", pictures: [kJpeg], with: { "pixel-format": "mono" } },
  { option: "scan", pictures: [kJpeg], with: { "pixel-format": "grey4" }, values: ["pages"] },  // a usage error
  { option: "threshold", pictures: [kJpeg], with: { "pixel-format": "mono" }, values: ["64", "200", "0"] },
  { option: "threshold", pictures: [kJpeg], values: ["64"] },  // a usage error without mono
  { option: "invert", pictures: [kJpeg], with: { "pixel-format": "mono" }, values: [true] },
  { option: "invert", pictures: [kJpeg], with: { "pixel-format": "planes", palette: "bwr" }, values: [true] },
  { option: "palette", pictures: [kJpeg], with: { "pixel-format": "i4" }, values: (row) => row.namedValues },
  { option: "palette", pictures: [kJpeg], with: { "pixel-format": "planes" }, values: ["bwr", "bwy", "auto"] },
  { option: "palette", pictures: [kJpeg], values: ["bw"] },  // a usage error without an indexed format
  { option: "format", pictures: ["jpeg/generated/testorig-444.jpg", "pngsuite/basn6a08.png"], with: { alpha: "a8" } },
  { option: "format", pictures: ["jpeg/generated/testorig-444.jpg"], with: { "pixel-format": "mono", dither: "atkinson" } },
  { option: "format", pictures: ["pngsuite/basn6a08.png"], with: { "pixel-format": "grey8", alpha: "key=FF00FF" } },
  { option: "compress", pictures: ["jpeg/generated/testorig-444.jpg"] },
  { option: "compress", pictures: ["pngsuite/basn6a08.png"], with: { format: "c", alpha: "a8" } },
  // LVGL's images: an indexed one with its palette, and LVGL's own compression.
  { option: "format", pictures: ["jpeg/generated/testorig-444.jpg"], with: { "pixel-format": "i4", palette: "auto" } },
  { option: "compress", pictures: ["pngsuite/basn6a08.png"], with: { format: "lvgl-bin", "pixel-format": "argb8888" } },
  // A still has no frame before it to differ from; without --compress, a usage error.
  { option: "delta", pictures: ["jpeg/generated/testorig-444.jpg"], with: { compress: "lz4" }, values: [true],
    changes: false },
  { option: "delta", pictures: ["jpeg/generated/testorig-444.jpg"], values: [true] },
  { option: "fps", pictures: ["jpeg/generated/testorig-444.jpg"], values: ["12"] },  // a usage error without --frames
  { option: "size", pictures: ["jpeg/generated/testorig-444.jpg", "pngsuite/basn6a08.png"],
    values: ["64x40", "240x220", "13x300", "0x10"] },
  { option: "fit", pictures: ["jpeg/generated/testorig-444.jpg"], with: { size: "64x40" } },
  { option: "anchor", pictures: ["jpeg/generated/testorig-444.jpg"], with: { size: "64x40", fit: "none" } },
  { option: "anchor", pictures: ["pngsuite/basn6a08.png"] },
  { option: "background", pictures: ["pngsuite/basn6a08.png"], values: ["102030", "00ff00", "12345"] },
  { option: "rotate", pictures: ["jpeg/generated/testorig-444.jpg", "pngsuite/basn6a08.png"] },
  { option: "flip", pictures: ["jpeg/generated/testorig-444.jpg"] },
  { option: "orient", pictures: ["jpeg/pillow/hopper_orientation_6.jpg"] },
  { option: "alpha", pictures: ["pngsuite/basn6a08.png"], values: ["key=FF00FF", "key=FF00FF,200", "a8", "a9"] },
  { option: "alpha", pictures: ["pngsuite/basn6a08.png"],
    with: { size: "100x80", fit: "cover", anchor: "centre", rotate: "90", flip: "h" }, values: ["a8"] },
  // A few panels of each kind ("list" prints the table instead of converting).
  { option: "display", pictures: ["jpeg/generated/testorig-444.jpg", "pngsuite/basn6a08.png"],
    values: ["ssd1306-128x64", "st7789-240x320", "ili9488-480x320", "epd-2.9-bwr", "epd-5.65-acep7", "nope"] },
  // Every value of the panel given beside it: the panel changes nothing.
  { option: "display", pictures: ["jpeg/generated/testorig-444.jpg"], with: { "byte-order": "little", size: "64x40" },
    values: ["st7789-240x320"], changes: false },
  { option: "all-kinds",
    // TIFF is the command line's alone: the page carries no libtiff.
    pictures: ["tga/generated/top-left.tga", "qoi/generated/basn6a08.qoi", "xbm/generated/pillow-testorig.xbm",
               "clips/glass.webp", "clips/disposal.gif"],
    with: { size: "64x40", orient: "exif" }, values: [true] },
];

// The rows of `table` (the converter's JSON: {name, kind, choices, default, shapesOutput})
// that shape a still, each without a case, as a list of names.
function uncovered(table) {
  return table.filter((row) => row.shapesOutput && row.name !== "frames")
    .map((row) => row.name).filter((name) => !kCases.some((c) => c.option === name));
}

// Every conversion to compare: {picture: a path, name: its file name, options, without:
// the options without the one tried, changes}. Throws for an option of the table without
// a case, or a case for an option it does not have.
function stillCases(table, testdata) {
  const missing = uncovered(table);
  if (missing.length) throw new Error("no still case for --" + missing.join(", --") + " (tests/web/still-cases.js)");
  const list = [];
  for (const c of kCases) {
    const row = table.find((r) => r.name === c.option);
    if (!row || !row.shapesOutput) throw new Error("--" + c.option + " is no option that shapes a frame");
    const values = typeof c.values === "function" ? c.values(row) : c.values || row.choices;
    for (const picture of c.pictures) {
      const file = picture.startsWith("clips/") ? path.join(kClips, picture.slice(6)) : path.join(testdata, picture);
      for (const value of values) {
        list.push({
          picture: file, name: path.basename(file), without: { ...(c.with || {}) },
          options: { ...(c.with || {}), [c.option]: value },
          changes: c.changes !== false && value !== row.default,
        });
      }
    }
  }
  return list;
}

function argumentsOf(options) {
  return Object.entries(options).map(([key, value]) => value === true ? `--${key}` : `--${key}=${value}`);
}

// What velmora-convert writes for the picture: {frameName, frame, preview} (Buffers) as -d
// with --preview writes them, or {message}: its lines as the page gives them, the usage
// left out and the program's name taken off.
function nativeStill(converter, picture, options, work) {
  const dir = fs.mkdtempSync(path.join(work, "still-"));
  const name = path.basename(picture);
  converter = path.resolve(converter);
  fs.copyFileSync(picture, path.join(dir, name));
  try {
    execFileSync(converter, [...argumentsOf(options), "-d", "out", "--preview", "--", name],
                 { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    // A single picture's failure is given with its second line, where the converter has one.
    let lines;
    try {
      execFileSync(converter, [...argumentsOf(options), "-o", "frame", "--", name], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
    } catch (single) {
      lines = String(single.stderr).split("\n");
    }
    if (!lines) throw new Error(name + ": the converter fails with -d, not with -o: " + error.stderr);
    const usage = lines.findIndex((line) => line.startsWith("Usage:"));
    if (usage >= 0) lines = lines.slice(0, usage);
    const message = lines.filter(Boolean).map((line) => line.replace(/^velmora-convert: /, "")).join("\n");
    return { message };
  }
  const out = path.join(dir, "out");
  const files = fs.readdirSync(out);
  const frameName = files.find((file) => !file.endsWith(".png"));
  return {
    frameName,
    frame: fs.readFileSync(path.join(out, frameName)),
    preview: fs.readFileSync(path.join(out, files.find((file) => file.endsWith(".png")))),
  };
}

function sameOutcome(a, b) {
  if (a.message !== undefined || b.message !== undefined) return a.message === b.message;
  return a.frameName === b.frameName && Buffer.from(a.frame).equals(Buffer.from(b.frame)) &&
    Buffer.from(a.preview).equals(Buffer.from(b.preview));
}

// The first difference between the conversion got and the converter's, or null; and, for a
// case whose option changes the output, a note when it does not change the converter's.
function compareStill(c, got, expected, withoutIt) {
  const label = c.name + " " + argumentsOf(c.options).join(" ");
  if (c.changes && sameOutcome(expected, withoutIt)) return label + ": the option changes nothing here";
  if (expected.message !== undefined || got.message !== undefined)
    return got.message === expected.message ? null
      : label + ": " + JSON.stringify(got.message) + " where the converter says " + JSON.stringify(expected.message);
  if (got.frameName !== expected.frameName) return label + ": named " + got.frameName + ", not " + expected.frameName;
  if (!Buffer.from(got.frame).equals(expected.frame)) return label + ": the frame differs";
  if (!Buffer.from(got.preview).equals(expected.preview)) return label + ": the preview differs";
  return null;
}

module.exports = { stillCases, nativeStill, compareStill, argumentsOf };
