// Makes the page: one HTML file holding the styles, the scripts, the options' table and
// the worker with its WebAssembly module, so that it opens from the disk and needs no
// network. The table is read from the module itself, so the page offers exactly the
// options of the converter it carries.
//   node make-page.js SOURCE_DIR MODULE_JS VERSION OUT_HTML
"use strict";

const fs = require("fs");
const path = require("path");

async function main() {
  const [sourceDir, modulePath, version, outPath] = process.argv.slice(2);
  const read = (name) => fs.readFileSync(path.join(sourceDir, name), "utf8");
  const moduleSource = fs.readFileSync(modulePath, "utf8");

  const module = await require(path.resolve(modulePath))();
  const options = module.UTF8ToString(module._velmora_options_json());
  JSON.parse(options);  // refuses a table that is not JSON

  const worker = [moduleSource, read("convert.js"), read("worker.js")].join("\n");
  const script = [read("zip.js"), read("convert.js"), read("velmora.js"), read("page.js")].join("\n");
  // Inside a <script> element only "</script" and "<!--" could end or change it early.
  for (const [name, text] of [["worker", worker], ["script", script], ["options", options]])
    if (/<\/script|<!--/i.test(text)) throw new Error(name + " holds text that would end its <script> element");

  const parts = { STYLE: read("style.css"), VERSION: version, OPTIONS: options.trim(), WORKER: worker, SCRIPT: script };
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
