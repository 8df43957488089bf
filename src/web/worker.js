// The conversion's worker: the WebAssembly module and convert.js (put before this file when
// the page is made) convert one picture per message, so the page never waits for it.
// In: {id, picture: ArrayBuffer or Blob (a File), name, arguments: [string], preview: bool}; a
// Blob is read in slices as the readers ask for them, so a large file is never held whole.
// Out: {id, frameName, frame: ArrayBuffer, preview: ArrayBuffer (empty unless asked for)} or
// {id, message}; before that, for a clip, {id, frames} after each of its frames.
"use strict";

const velmoraModule = createVelmoraModule();

self.onmessage = async (event) => {
  const { id, picture, name, arguments: list, preview } = event.data;
  let reply;
  try {
    const source = picture instanceof Blob ? {
      size: picture.size,
      read(offset, target) {
        const piece = new FileReaderSync().readAsArrayBuffer(picture.slice(offset, offset + target.length));
        target.set(new Uint8Array(piece));
        return piece.byteLength;
      },
    } : picture;
    reply = velmoraConvertIn(await velmoraModule, source, name, list, preview !== false,
                             (frames) => self.postMessage({ id, frames }));
  } catch (error) {
    reply = { message: String(error && error.message ? error.message : error) };
  }
  reply.id = id;
  self.postMessage(reply, [reply.frame, reply.preview].filter(Boolean));
};
