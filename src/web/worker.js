// The conversion's worker: the WebAssembly module and convert.js (put before this file when
// the page is made) convert one picture per message, so the page never waits for it.
// In: {id, bytes: ArrayBuffer, name, arguments: [string]}.
// Out: {id, frameName, frame: ArrayBuffer, preview: ArrayBuffer} or {id, message}.
"use strict";

const velmoraModule = createVelmoraModule();

self.onmessage = async (event) => {
  const { id, bytes, name, arguments: list } = event.data;
  let reply;
  try {
    reply = velmoraConvertIn(await velmoraModule, bytes, name, list);
  } catch (error) {
    reply = { message: String(error && error.message ? error.message : error) };
  }
  reply.id = id;
  self.postMessage(reply, [reply.frame, reply.preview].filter(Boolean));
};
