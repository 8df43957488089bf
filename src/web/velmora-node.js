// The page's module and conversion under node, for scripts/test-web and bench/web.sh.
//   const velmora = await require("./velmora-node.js").load("build-web/src/web/velmora-module.js");
//   velmora.convert(bytes, "sky.png", {"dither": "ordered"})  -> {frameName, frame, preview}
"use strict";

const fs = require("fs");
const path = require("path");
const { velmoraArguments, velmoraConvertIn } = require("./convert.js");

async function load(modulePath) {
  const module = await require(path.resolve(modulePath))();
  const table = JSON.parse(module.UTF8ToString(module._velmora_options_json()));
  return {
    table,
    // `picture`: the bytes, or a file's name, read in pieces as the page reads a File;
    // `options` as velmora.convert takes them, or the converter's own arguments
    // (["--size", "100x80"]); the preview is made unless `withPreview` is false. Throws an
    // Error with the converter's message.
    convert(picture, fileName, options = {}, withPreview = true) {
      let source = picture, fd = null;
      if (typeof picture === "string") {
        fd = fs.openSync(picture, "r");
        source = {
          size: fs.fstatSync(fd).size,
          read: (offset, target) => fs.readSync(fd, target, 0, target.length, offset),
        };
      }
      let reply;
      try {
        const list = Array.isArray(options) ? options : velmoraArguments(options, table);
        reply = velmoraConvertIn(module, source, fileName, list, withPreview);
      } finally {
        if (fd !== null) fs.closeSync(fd);
      }
      if (reply.message !== undefined) throw new Error(reply.message);
      return { frameName: reply.frameName, frame: new Uint8Array(reply.frame), preview: new Uint8Array(reply.preview) };
    },
  };
}

module.exports = { load };
