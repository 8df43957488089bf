// The conversion's worker: the WebAssembly module and convert.js (put before this file when
// the page is made) convert one picture per message, so the page never waits for it.
// In: {id, picture: ArrayBuffer or Blob (a File), name, arguments: [string], preview: bool}; a
// Blob is read in slices as the readers ask for them, so a large file is never held whole.
// Out: {id, frameName, frame: ArrayBuffer, preview: ArrayBuffer (empty unless asked for)} or
// {id, message}; before that, for a clip, {id, frames} after each of its frames.
"use strict";

// The page carries the module's WebAssembly gzip-compressed: unpacked here, in memory,
// before the module starts.
async function startModule() {
  if (typeof velmoraWasmGzip === "undefined") return createVelmoraModule();
  const packed = Uint8Array.from(atob(velmoraWasmGzip), (c) => c.charCodeAt(0));
  const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
  const wasmBinary = new Uint8Array(await new Response(unpacked).arrayBuffer());
  return createVelmoraModule({ wasmBinary });
}

const velmoraModule = startModule();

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
