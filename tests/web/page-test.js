// The page in headless Chromium and in Firefox ESR (over WebDriver BiDi), opened from the
// disk with the network off: its frames, downloads and messages byte for byte those of the
// native converter, every option that shapes a still among them (still-cases.js).
//   node page-test.js PAGE_HTML NATIVE_CONVERTER TESTDATA [--screenshot PNG]
// puppeteer-core comes from build-web/node (NODE_PATH), the browsers from /usr/bin/chromium and
// /usr/bin/firefox-esr (CHROMIUM, FIREFOX); with --screenshot, Firefox's is PNG's name with
// "-firefox" before its suffix.
"use strict";

const assert = require("assert");
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { stillCases, nativeStill, compareStill } = require("./still-cases.js");

const [pagePath, converterPath, testdata, ...rest] = process.argv.slice(2);
const converter = path.resolve(converterPath);
const screenshot = rest[0] === "--screenshot" ? rest[1] : null;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-page-"));

// Pictures of every kind, each named as the user's file would be.
const kPictures = [
  "jpeg/generated/testorig-444.jpg",
  "pngsuite/basn6a08.png",
  "bmpsuite/g/rgb24.bmp",
  "pnm/generated/comments-p6.ppm",
  "xpm/debian-misc/gs_l.xpm",
  "ico/generated/xterm-multi-size-depth.ico",
  "icns/rust-icns/ic07.icns",
];
const kOptionSets = [
  {},
  { "byte-order": "big", "dither": "ordered", "format": "c" },
  { "colour-order": "bgr", "dither": "floyd-steinberg" },
  { "compress": "rle" },
];

// What velmora-convert -d writes for the picture: {name: bytes}, or {message}.
function native(picture, options) {
  const dir = fs.mkdtempSync(path.join(work, "native-"));
  const name = path.basename(picture);
  fs.copyFileSync(path.join(testdata, picture), path.join(dir, name));
  const args = Object.entries(options).map(([key, value]) => value === true ? `--${key}` : `--${key}=${value}`);
  try {
    execFileSync(converter, [...args, "-d", "out", name], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    // A batch's line is "PICTURE: message".
    return { message: error.stderr.toString().split("\n")[0].replace(name + ": ", "") };
  }
  const [frameName] = fs.readdirSync(path.join(dir, "out"));
  return { frameName, frame: fs.readFileSync(path.join(dir, "out", frameName)) };
}

// Small clips (see clips/SOURCES.md): a GIF with transparency and every disposal, an animated
// PNG and an animated WebP with translucent frames; and the GIF cut in a frame.
const clips = path.join(__dirname, "clips");
const kClips = ["disposal.gif", "glass.png", "glass.webp"];
const kClipOptionSets = [
  { "frames": true },
  { "frames": true, "fps": 7, "byte-order": "big", "dither": "ordered", "format": "c" },
  { "frames": true, "compress": "lz4", "delta": true, "size": "64x40", "fit": "cover", "alpha": "a8" },
  { "frames": true, "colour-order": "bgr", "dither": "floyd-steinberg", "compress": "rle", "format": "c" },
];

// What velmora-convert --frames CLIP -o OUTPUT writes: {output: bytes}, or {message}.
function nativeClip(clip, options, output) {
  const dir = fs.mkdtempSync(path.join(work, "clip-"));
  fs.copyFileSync(path.join(clips, clip), path.join(dir, clip));
  const args = Object.entries(options).map(([key, value]) => value === true ? `--${key}` : `--${key}=${value}`);
  try {
    execFileSync(converter, [...args, clip, "-o", output], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    return { message: error.stderr.toString().split("\n")[0] };
  }
  return { output: fs.readFileSync(path.join(dir, output)) };
}

// velmora.run in the page, the preview only when asked for: {frameName, frame: Buffer,
// preview: Buffer} or {message}.
async function runInPage(page, bytes, name, options, withPreview = false) {
  const got = await page.evaluate(async (base64, name, options, withPreview) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const base64Of = (data) => {
      let text = "";
      for (let at = 0; at < data.length; at += 0x8000)
        text += String.fromCharCode(...data.subarray(at, at + 0x8000));
      return btoa(text);
    };
    try {
      const { frameName, frame, preview } = await velmora.run(bytes, name, options, withPreview);
      return { frameName, frame: base64Of(frame), preview: base64Of(preview) };
    } catch (error) {
      return { message: error.message, isError: error instanceof Error };
    }
  }, bytes.toString("base64"), name, options, withPreview);
  return got.frame === undefined ? got : { frameName: got.frameName, frame: Buffer.from(got.frame, "base64"),
                                           preview: Buffer.from(got.preview, "base64") };
}

// The texts #status showed since the last call, kept by an observer in the page.
async function statusesSince(page) {
  return page.evaluate(() => {
    if (!window.seenStatuses) {
      window.seenStatuses = [];
      new MutationObserver(() => window.seenStatuses.push(document.getElementById("status").textContent))
        .observe(document.getElementById("status"), { childList: true, characterData: true, subtree: true });
    }
    return window.seenStatuses.splice(0);
  });
}

async function waitForFile(dir, name, timeout = 20000) {
  const file = path.join(dir, name);
  for (const start = Date.now(); Date.now() - start < timeout; await new Promise((r) => setTimeout(r, 100)))
    // Chromium writes NAME.crdownload, Firefox NAME.part beside an empty NAME, until it is done.
    if (fs.existsSync(file) && !fs.existsSync(file + ".crdownload") && !fs.existsSync(file + ".part"))
      return fs.readFileSync(file);
  throw new Error("no download " + name);
}

// The files of a stored zip, read from its central directory.
function unzip(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = bytes.length - 22;
  while (view.getUint32(end, true) !== 0x06054b50) end -= 1;
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const files = {};
  for (let i = 0; i < count; i++) {
    assert.strictEqual(view.getUint32(at, true), 0x02014b50);
    assert.strictEqual(view.getUint16(at + 10, true), 0, "stored");
    const size = view.getUint32(at + 20, true);
    const nameLength = view.getUint16(at + 28, true);
    const extra = view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = Buffer.from(bytes.subarray(at + 46, at + 46 + nameLength)).toString("utf8");
    const dataAt = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    files[name] = Buffer.from(bytes.subarray(dataAt, dataAt + size));
    at += 46 + nameLength + extra;
  }
  return files;
}

// The converter's outcome for a still, made once for both browsers.
const nativeOutcomes = new Map();
function nativeOf(picture, options) {
  const key = picture + " " + JSON.stringify(options);
  if (!nativeOutcomes.has(key)) nativeOutcomes.set(key, nativeStill(converter, picture, options, work));
  return nativeOutcomes.get(key);
}

const kBrowsers = [
  {
    name: "Chromium",
    launch: () => ({
      browser: "chrome",
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      args: ["--no-sandbox", "--allow-file-access-from-files"],
    }),
    // The network off, and downloads into the folder.
    async prepare(page, downloads) {
      await page.setOfflineMode(true);
      const cdp = await page.createCDPSession();
      await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    },
  },
  {
    name: "Firefox ESR",
    launch: (downloads) => ({
      browser: "firefox",
      protocol: "webDriverBiDi",
      executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr",
      extraPrefsFirefox: {
        // The network off: every connection goes to a proxy on a closed port of this machine.
        "network.proxy.type": 1,
        "network.proxy.http": "127.0.0.1", "network.proxy.http_port": 9,
        "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": 9,
        "network.proxy.socks": "127.0.0.1", "network.proxy.socks_port": 9,
        "network.proxy.no_proxies_on": "",
        "network.proxy.allow_hijacking_localhost": true,
        // Downloads into the folder, without asking.
        "browser.download.dir": downloads,
        "browser.download.folderList": 2,
        "browser.download.useDownloadDir": true,
        "browser.download.always_ask_before_handling_new_types": false,
        "browser.download.start_downloads_in_tmp_dir": false,
        "browser.helperApps.neverAsk.saveToDisk": "application/octet-stream,application/zip",
      },
    }),
    async prepare() {},
  },
];

async function main() {
  const results = [];
  try {
    for (const browser of kBrowsers) {
      const shot = screenshot && browser.name !== "Chromium" ? screenshot.replace(/(\.png)?$/i, "-firefox$1") : screenshot;
      results.push(`${await testIn(browser, shot)} checks passed in ${browser.name}`);
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`page test, offline, from ${pagePath}: ${results.join(", ")}`);
}

async function testIn(kind, screenshot) {
  const downloads = fs.mkdtempSync(path.join(work, "downloads-"));
  const browser = await puppeteer.launch({ headless: true, ...kind.launch(downloads) });
  let checks = 0;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1100, height: 1300 });
    const problems = [];
    page.on("pageerror", (error) => problems.push("page error: " + error.message));
    page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
    // Any request that is not the file itself or its own blobs fails the test.
    await kind.prepare(page, downloads);
    await page.setRequestInterception(true);
    const requests = [];
    page.on("request", (request) => {
      const url = request.url();
      if (/^(file|blob|data):/.test(url)) return request.continue();
      requests.push(url);
      request.abort();
    });
    await page.goto("file://" + path.resolve(pagePath), { waitUntil: "load" });
    await page.waitForFunction(() => document.querySelector("#options select"));

    // The options: every row of the converter's table that shapes a frame, with a control
    // labelled in words and by its flag, in its group; the groups in their order.
    const options = await page.evaluate(() => velmora.options.map((o) => {
      const input = document.getElementById("option-" + o.name);
      const label = document.querySelector(`label[for="option-${o.name}"]`);
      const fieldset = input && input.closest("fieldset");
      return { name: o.name, label: o.label, group: o.group, text: label && label.textContent,
               fieldset: fieldset && fieldset.id };
    }));
    for (const name of ["byte-order", "colour-order", "dither", "format", "size", "alpha", "frames"])
      assert.ok(options.some((o) => o.name === name), "velmora.options lacks " + name);
    for (const o of options) {
      assert.ok(o.label && o.text && o.text.includes(o.label) && o.text.includes("--" + o.name), JSON.stringify(o));
      assert.strictEqual(o.fieldset, "group-" + o.group, o.name);
    }
    assert.deepStrictEqual(await page.$$eval("#options legend", (all) => all.map((l) => l.textContent)),
                           ["Output", "Placement", "Colour", "Animation"]);
    assert.ok(await page.$eval("#progress", (bar) => bar.getAttribute("aria-label")), "the progress bar is named");
    checks += 1;

    // Every option that shapes a still, with each choice: the converter's frame, name and preview.
    const table = await page.evaluate(() => JSON.parse(document.getElementById("velmora-options").textContent));
    for (const c of stillCases(table, testdata)) {
      const got = await runInPage(page, fs.readFileSync(c.picture), c.name, c.options, true);
      assert.strictEqual(compareStill(c, got, nativeOf(c.picture, c.options), nativeOf(c.picture, c.without)), null);
      checks += 1;
    }
    // The page carries no libtiff: with --all-kinds a TIFF is refused in words.
    const tiff = await runInPage(page, fs.readFileSync(path.join(testdata, "tiff/generated/rgb-planes-packbits.tiff")),
                                 "photo.tiff", { "all-kinds": true });
    assert.strictEqual(tiff.message, "TIFF pictures are not built into this converter");
    checks += 1;

    // The page reads no files: --palette is offered by its names, and a file's name is refused
    // in words, naming the option.
    assert.deepStrictEqual(await page.$$eval("#option-palette option", (all) => all.map((o) => o.value)),
                           ["", ...table.find((row) => row.name === "palette").namedValues]);
    const paletteFile = await runInPage(page, fs.readFileSync(path.join(testdata, "pngsuite/basn6a08.png")), "x.png",
                                        { "pixel-format": "i4", palette: "colours.gpl" });
    assert.ok(paletteFile.isError && /^--palette colours\.gpl would be read from a file/.test(paletteFile.message),
              paletteFile.message);
    checks += 1;

    // velmora.convert: the converter's bytes for every kind and several option sets.
    for (const picture of kPictures) {
      const bytes = fs.readFileSync(path.join(testdata, picture)).toString("base64");
      for (const options of kOptionSets) {
        const expected = native(picture, options);
        const got = await page.evaluate(async (base64, name, options) => {
          const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          try {
            const frame = await velmora.convert(bytes, name, options);
            let text = "";
            for (let at = 0; at < frame.length; at += 0x8000)
              text += String.fromCharCode(...frame.subarray(at, at + 0x8000));
            return { frame: btoa(text) };
          } catch (error) {
            return { message: error.message, isError: error instanceof Error };
          }
        }, bytes, path.basename(picture), options);
        const label = picture + " " + JSON.stringify(options);
        assert.ok(!expected.message, label + ": " + expected.message);
        assert.ok(got.frame, label + ": " + got.message);
        assert.ok(Buffer.from(got.frame, "base64").equals(expected.frame), label + ": the frame differs");
        checks += 1;
      }
    }

    // Errors reject with the converter's message.
    for (const [picture, name, options] of [
      ["pnm/generated/bad-height0.ppm", "bad-height0.ppm", {}],
      ["pngsuite/basn6a08.png", "notes.txt", {}],
      ["pngsuite/basn6a08.png", "x.png", { "dither": "sideways" }],
    ]) {
      const bytes = fs.readFileSync(path.join(testdata, picture)).toString("base64");
      const got = await page.evaluate(async (base64, name, options) => {
        try {
          await velmora.convert(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)), name, options);
          return { message: null };
        } catch (error) {
          return { message: error.message, isError: error instanceof Error };
        }
      }, bytes, name, options);
      const dir = fs.mkdtempSync(path.join(work, "error-"));
      fs.copyFileSync(path.join(testdata, picture), path.join(dir, name));
      let expected;
      try {
        const args = Object.entries(options).map(([k, v]) => `--${k}=${v}`);
        execFileSync(converter, [...args, name, "-o", "frame"], { cwd: dir, stdio: ["ignore", "ignore", "pipe"] });
      } catch (error) {
        expected = error.stderr.toString().split("\n")[0].replace(/^velmora-convert: /, "");
      }
      assert.ok(got.isError, name + " rejects with an Error");
      assert.strictEqual(got.message, expected);
      checks += 1;
    }

    // Clips: every frame in one output, as velmora-convert --frames CLIP -o NAME writes it, NAME
    // the name -d gives a still's frame.
    for (const clip of kClips) {
      const bytes = fs.readFileSync(path.join(clips, clip));
      for (const options of kClipOptionSets) {
        const label = clip + " " + JSON.stringify(options);
        const got = await runInPage(page, bytes, clip, options);
        assert.ok(got.frame, label + ": " + got.message);
        const suffix = options.format === "c" ? ".h" : options.compress ? ".vmpk" : ".rgb565";
        assert.strictEqual(got.frameName, path.parse(clip).name + suffix, label);
        const expected = nativeClip(clip, options, got.frameName);
        assert.ok(expected.output, label + ": " + expected.message);
        assert.ok(got.frame.equals(expected.output), label + ": the frames differ");
        checks += 1;
      }
    }
    // A clip cut in a frame rejects with the converter's message naming it.
    const cut = await runInPage(page, fs.readFileSync(path.join(clips, "disposal-cut.gif")), "disposal-cut.gif",
                                { frames: true });
    const cutNative = nativeClip("disposal-cut.gif", { frames: true }, "out");
    assert.ok(cut.isError && /^Frame \d+: /.test(cutNative.message), cutNative.message);
    assert.strictEqual(cut.message, cutNative.message);
    checks += 1;

    // The page: one picture chosen, an option changed, the frame downloaded.
    const input = await page.$("#files");
    const one = "jpeg/generated/testorig-444.jpg";
    await input.uploadFile(path.join(testdata, one));
    await page.waitForFunction(() => /1 converted/.test(document.getElementById("status").textContent));
    await page.select("#option-dither", "ordered");
    await page.waitForFunction(() => /Converting/.test(document.getElementById("status").textContent) ||
      /1 converted/.test(document.getElementById("status").textContent));
    await page.waitForFunction(() => /1 converted/.test(document.getElementById("status").textContent));
    const shown = await page.evaluate(() => ({ hidden: document.getElementById("shown").hidden,
      width: document.getElementById("preview").getBoundingClientRect().width }));
    assert.ok(!shown.hidden && shown.width >= 480, "the preview is shown large");
    await page.click("#list li button:not(.plain)");
    const downloaded = await waitForFile(downloads, "testorig-444.rgb565");
    assert.ok(downloaded.equals(native(one, { dither: "ordered" }).frame), "the downloaded frame");
    checks += 1;

    // A batch: every frame in one zip, named as -d names them; the broken picture's message
    // beside it.
    await page.select("#option-dither", "none");
    const batch = ["pngsuite/basn6a08.png", "pnm/generated/bad-height0.ppm", "bmpsuite/g/rgb24.bmp",
                   "icns/rust-icns/ic07.icns"];
    await input.uploadFile(...batch.map((p) => path.join(testdata, p)));
    await page.waitForFunction(() => /3 converted, 1 failed/.test(document.getElementById("status").textContent),
      { timeout: 60000 });
    const errorText = await page.evaluate(() => [...document.querySelectorAll("#list li")]
      .map((li) => [li.querySelector(".name").textContent, li.querySelector(".error").textContent]));
    const broken = native("pnm/generated/bad-height0.ppm", {}).message;
    assert.deepStrictEqual(errorText.find(([name]) => name === "bad-height0.ppm"), ["bad-height0.ppm", broken]);
    await page.click("#download-all");
    const archive = await waitForFile(downloads, "frames.zip");
    // An independent reader takes it too: Python's zipfile checks every file's CRC.
    execFileSync("python3", ["-c", "import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)",
                             path.join(downloads, "frames.zip")]);
    const files = unzip(archive);
    const expectedNames = [];
    for (const picture of batch) {
      const expected = native(picture, {});
      if (expected.message) continue;
      expectedNames.push(expected.frameName);
      assert.ok(files[expected.frameName] && files[expected.frameName].equals(expected.frame), expected.frameName);
    }
    assert.deepStrictEqual(Object.keys(files).sort(), expectedNames.sort());
    checks += 1;

    // The page with --frames: --fps is offered only with it; the preview plays the clip, and
    // "Download frames" saves the clip's frames as velmora-convert -o writes them.
    assert.ok(await page.$eval("#option-fps", (input) => input.disabled), "--fps waits for --frames");
    await input.uploadFile(path.join(clips, "glass.webp"));
    await page.waitForFunction(() => /0 converted, 1 failed/.test(document.getElementById("status").textContent));
    await page.click("#option-frames");
    assert.ok(!(await page.$eval("#option-fps", (input) => input.disabled)), "--fps is offered with --frames");
    await page.waitForFunction(() => /^1 converted/.test(document.getElementById("status").textContent) &&
      document.getElementById("preview").naturalWidth > 0);
    const clipShown = await page.evaluate(() => ({
      caption: document.getElementById("preview-caption").textContent,
      width: document.getElementById("preview").naturalWidth,
      button: document.querySelector("#list li button:not(.plain)").textContent,
    }));
    assert.ok(clipShown.caption.includes("glass.rgb565") && clipShown.width === 240, JSON.stringify(clipShown));
    assert.strictEqual(clipShown.button, "Download frames");
    await page.click("#list li button:not(.plain)");
    const clipDownloaded = await waitForFile(downloads, "glass.rgb565");
    assert.ok(clipDownloaded.equals(nativeClip("glass.webp", { frames: true }, "glass.rgb565").output),
              "the downloaded clip");
    checks += 1;

    await page.click("#option-frames");
    await page.waitForFunction(() => /^0 converted, 1 failed/.test(document.getElementById("status").textContent));

    // A picture that another option opens says which, on the converter's second line.
    const hinted = [path.join(clips, "disposal.gif"), path.join(testdata, "tga/generated/top-left.tga")];
    await input.uploadFile(...hinted);
    await page.waitForFunction(() => /^0 converted, 2 failed/.test(document.getElementById("status").textContent));
    const hints = await page.$$eval("#list li .error", (all) => all.map((error) => error.textContent));
    assert.deepStrictEqual(hints, hinted.map((picture) => nativeOf(picture, {}).message));
    assert.ok(hints.every((hint) => hint.split("\n").length === 2), JSON.stringify(hints));
    checks += 1;

    // A C header: its text shown, and copied whole by its button. The results come before
    // the options, the preview on the first screen.
    await page.select("#option-format", "c");
    await input.uploadFile(path.join(testdata, one), hinted[0]);
    await page.waitForFunction(() => /^1 converted, 1 failed/.test(document.getElementById("status").textContent) &&
      !document.getElementById("header").hidden);
    const headerExpected = nativeOf(path.join(testdata, one), { format: "c" }).frame.toString("utf8");
    assert.strictEqual(await page.$eval("#header-text", (pre) => pre.textContent), headerExpected);
    await page.evaluate(() => {
      Object.defineProperty(navigator, "clipboard", {
        configurable: true,
        value: { writeText: async (text) => { window.copiedText = text; } },
      });
    });
    await page.click("#copy-header");
    await page.waitForFunction(() => window.copiedText !== undefined);
    assert.strictEqual(await page.evaluate(() => window.copiedText), headerExpected);
    assert.match(await page.$eval("#copy-status", (s) => s.textContent), /^Copied testorig-444\.h/);
    // Where the page may not write the clipboard, the shown text is selected and copied.
    await page.evaluate(() => {
      Object.defineProperty(navigator, "clipboard", {
        configurable: true,
        value: { writeText: async () => { throw new DOMException("not allowed", "NotAllowedError"); } },
      });
      document.addEventListener("copy", () => {
        const field = document.activeElement;
        window.copiedBySelection = field.value.slice(field.selectionStart, field.selectionEnd);
      }, { once: true });
    });
    await page.click("#copy-header");
    await page.waitForFunction(() => window.copiedBySelection !== undefined);
    assert.strictEqual(await page.evaluate(() => window.copiedBySelection), headerExpected);
    assert.match(await page.$eval("#copy-status", (s) => s.textContent), /^Copied testorig-444\.h/);
    const layout = await page.evaluate(() => ({
      preview: document.getElementById("preview").getBoundingClientRect().top + scrollY,
      options: document.getElementById("settings").getBoundingClientRect().top + scrollY,
    }));
    assert.ok(layout.preview < layout.options && layout.preview < 1300 / 2, JSON.stringify(layout));
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
    await page.select("#option-format", "raw");
    await page.waitForFunction(() => document.getElementById("header").hidden &&
      /^1 converted/.test(document.getElementById("status").textContent));
    checks += 1;

    // The same file chosen again is converted again.
    await statusesSince(page);
    await input.uploadFile(path.join(testdata, one));
    await page.waitForFunction(() => window.seenStatuses.some((text) => /^Converting 1 of 1/.test(text)) &&
      /^1 converted/.test(document.getElementById("status").textContent));
    checks += 1;

    // A bad value is said once, at its field (aria-invalid), not once per picture; the
    // pictures are converted again once it is put right.
    await input.uploadFile(...batch.filter((p) => !p.includes("bad-")).map((p) => path.join(testdata, p)));
    await page.waitForFunction(() => /^3 converted, 0 failed/.test(document.getElementById("status").textContent));
    const setSize = (value) => page.$eval("#option-size", (field, value) => {
      field.value = value;
      field.dispatchEvent(new Event("change", { bubbles: true }));
    }, value);
    await setSize("abc");
    await page.waitForFunction(() => /^Nothing converted/.test(document.getElementById("status").textContent));
    const badSize = nativeOf(path.join(testdata, one), { size: "abc" }).message;
    const marked = await page.evaluate(() => ({
      invalid: [...document.querySelectorAll("[aria-invalid=true]")].map((field) => field.id),
      problem: document.getElementById("option-size-problem").textContent,
      described: document.getElementById("option-size").getAttribute("aria-describedby"),
      errors: [...document.querySelectorAll("#list .error")].map((error) => error.textContent).filter(Boolean),
      downloads: [...document.querySelectorAll("#list li button:not(.plain)")].filter((b) => !b.disabled).length,
    }));
    assert.deepStrictEqual(marked, { invalid: ["option-size"], problem: badSize,
                                     described: "option-size-help option-size-problem", errors: [], downloads: 0 });
    await setSize("");
    await page.waitForFunction(() => /^3 converted, 0 failed/.test(document.getElementById("status").textContent));
    assert.strictEqual(await page.$$eval("[aria-invalid=true]", (all) => all.length), 0);
    checks += 1;

    // The options that depend on the pixel format are offered with the formats that take
    // them. An indexed format without its palette is marked at the format's field; with one,
    // the frames are the converter's, named by the format.
    const offered = () => page.$$eval("#options [id^=option-]", (all) => all.filter((field) => field.name && !field.disabled)
      .map((field) => field.name).filter((name) => ["palette", "scan", "threshold", "invert", "bit-order", "byte-order"].includes(name)));
    assert.deepStrictEqual(await offered(), ["byte-order"]);
    await page.select("#option-pixel-format", "i4");
    assert.deepStrictEqual(await offered(), ["bit-order", "byte-order", "palette"]);
    await page.waitForFunction(() => /^Nothing converted/.test(document.getElementById("status").textContent));
    assert.deepStrictEqual(await page.$$eval("[aria-invalid=true]", (all) => all.map((field) => field.id)),
                           ["option-pixel-format"]);
    await page.select("#option-palette", "auto");
    await page.waitForFunction(() => /^3 converted, 0 failed/.test(document.getElementById("status").textContent));
    await page.click("#list li button:not(.plain)");
    const indexed = native(batch[0], { "pixel-format": "i4", palette: "auto" });
    assert.ok((await waitForFile(downloads, indexed.frameName)).equals(indexed.frame), "the downloaded " + indexed.frameName);
    const convertedAgain = () => page.waitForFunction(() => window.seenStatuses.some((text) => /^Converting/.test(text)) &&
      /^3 converted, 0 failed/.test(document.getElementById("status").textContent));
    await statusesSince(page);
    await page.select("#option-pixel-format", "mono");
    assert.deepStrictEqual(await offered(), ["bit-order", "scan", "threshold", "invert"]);
    // The palette left chosen is not given with a format that takes none.
    await convertedAgain();
    const mono = native(batch[0], { "pixel-format": "mono" });
    await page.click("#list li button:not(.plain)");
    assert.ok((await waitForFile(downloads, mono.frameName)).equals(mono.frame), "the downloaded " + mono.frameName);
    await statusesSince(page);
    await page.select("#option-pixel-format", "rgb565");
    await convertedAgain();
    checks += 1;

    // On a phone the preview is on the first screen too.
    await page.setViewport({ width: 390, height: 844 });
    const phonePreview = await page.$eval("#preview", (img) => img.getBoundingClientRect().top + scrollY);
    assert.ok(phonePreview < 844, "on a phone the preview is at " + phonePreview + " px");
    checks += 1;

    // At 200 % zoom the page is half as wide in CSS pixels: it reflows, with nothing
    // wider than the window.
    await page.setViewport({ width: 550, height: 1300 });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    assert.ok(overflow <= 0, "at 200 % zoom the page is " + overflow + " px wider than the window");
    checks += 1;

    assert.deepStrictEqual(requests, [], "requests left the page");
    assert.deepStrictEqual(problems, [], "errors in the page");
    return checks;
  } catch (error) {
    error.message = kind.name + ": " + error.message;
    throw error;
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
