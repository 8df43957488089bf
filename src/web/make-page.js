// Makes the page: one HTML file holding the styles, the scripts, the options' table and
// the worker with its WebAssembly module, so that it opens from the disk and needs no
// network. The table, and which options each pixel format takes, are read from the module
// itself, so the page offers exactly the options of the converter it carries.
//   node make-page.js SOURCE_DIR MODULE_JS VERSION OUT_HTML
"use strict";

const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

// The module's WebAssembly, inlined in its JavaScript as base64, is carried gzip-compressed
// instead (the worker unpacks it before the module starts): a page of about half the size.
// Returns the module's JavaScript without it, and the compressed WebAssembly as base64.
function withWasmCompressed(moduleSource) {
  const inlined = /(wasmBinaryFile\s*=\s*"data:application\/octet-stream;base64,)([A-Za-z0-9+/=]+)"/;
  const found = moduleSource.match(inlined);
  if (!found) throw new Error("the module's inlined WebAssembly was not found");
  const wasm = Buffer.from(found[2], "base64");
  const packed = zlib.gzipSync(wasm, { level: 9 });
  if (!zlib.gunzipSync(packed).equals(wasm)) throw new Error("the compressed WebAssembly does not unpack to the module's");
  return { source: moduleSource.replace(inlined, (_, start) => start + '"'), wasmGzip: packed.toString("base64") };
}

async function main() {
  const [sourceDir, modulePath, version, outPath] = process.argv.slice(2);
  const read = (name) => fs.readFileSync(path.join(sourceDir, name), "utf8");
  const moduleSource = fs.readFileSync(modulePath, "utf8");

  const module = await require(path.resolve(modulePath))();
  const options = module.UTF8ToString(module._velmora_options_json());
  JSON.parse(options);  // refuses a table that is not JSON
  const offers = module.UTF8ToString(module._velmora_pixel_format_offers_json());
  JSON.parse(offers);

  const { source: moduleWithoutWasm, wasmGzip } = withWasmCompressed(moduleSource);
  const worker = ['const velmoraWasmGzip = "' + wasmGzip + '";', moduleWithoutWasm, read("convert.js"),
                  read("worker.js")].join("\n");
  const script = [read("zip.js"), read("convert.js"), read("velmora.js"), read("page.js")].join("\n");
  // Inside a <script> element only "</script" and "<!--" could end or change it early.
  for (const [name, text] of [["worker", worker], ["script", script], ["options", options], ["offers", offers]])
    if (/<\/script|<!--/i.test(text)) throw new Error(name + " holds text that would end its <script> element");

  const parts = { STYLE: read("style.css"), VERSION: version, OPTIONS: options.trim(), OFFERS: offers.trim(), WORKER: worker, SCRIPT: script };
  // A function as the replacement: "$" in the scripts stays as it is.
  const page = read("page.html").replace(/@@([A-Z]+)@@/g, (_, key) => {
    if (!(key in parts)) throw new Error("unknown part " + key);
    return parts[key];
  });
  fs.writeFileSync(outPath, page);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
