// The page's module and conversion under node, for scripts/test-web and bench/web.sh.
//   const velmora = await require("./velmora-node.js").load("build-web/src/web/velmora-module.js");
//   velmora.convert(bytes, "sky.png", {"dither": "ordered"})  -> {frameName, frame, preview}
"use strict";

const path = require("path");
const { velmoraArguments, velmoraConvertIn } = require("./convert.js");

async function load(modulePath) {
  const module = await require(path.resolve(modulePath))();
  const table = JSON.parse(module.UTF8ToString(module._velmora_options_json()));
  return {
    table,
    // Throws an Error with the converter's message.
    convert(bytes, fileName, options = {}) {
      const reply = velmoraConvertIn(module, bytes, fileName, velmoraArguments(options, table));
      if (reply.message !== undefined) throw new Error(reply.message);
      return { frameName: reply.frameName, frame: new Uint8Array(reply.frame), preview: new Uint8Array(reply.preview) };
    },
  };
}

module.exports = { load };
