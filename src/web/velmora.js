// The page's JavaScript interface, the global `velmora`, which the page itself uses and
// other pages can embed:
//   await velmora.convert(bytes, fileName, options)  the bytes velmora-convert writes, or an
//                                                    Error with the converter's message (and
//                                                    on a second line its hint, where it has
//                                                    one: "--frames opens GIF, ...")
//   await velmora.run(bytes, fileName, options)      {frameName, frame, preview}
//   (with {frames: true} a clip: every frame in one output, the preview an animated PNG;
//   run's fifth argument, a function, is told the count after each frame)
//   velmora.options                                  the options a conversion takes, each with
//                                                    its label and group on the page (and, for
//                                                    one that also takes a file, the values it
//                                                    knows by name: the page reads no files)
// Conversions run one after another in a worker: the page never waits for them.
"use strict";

const velmora = (() => {
  const table = JSON.parse(document.getElementById("velmora-options").textContent);
  // The rows that shape what a conversion writes; files, folders and the run's steering
  // belong to the command line.
  const options = Object.freeze(
    table
      .filter((row) => row.shapesOutput)
      .map((row) => Object.freeze({
        name: row.name,
        kind: row.kind,
        choices: Object.freeze([...(row.choices || [])]),
        namedValues: Object.freeze([...(row.namedValues || [])]),
        default: row.default,
        value: row.value,
        help: row.help,
        label: row.label,
        group: row.group,
      })),
  );

  let worker = null;
  let nextId = 1;
  const waiting = new Map();

  function startWorker() {
    const source = document.getElementById("velmora-worker").textContent;
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    worker = new Worker(url);
    worker.onmessage = (event) => {
      const reply = event.data;
      const promise = waiting.get(reply.id);
      if (!promise) return;
      if (reply.frames !== undefined) {
        if (promise.onFrames) promise.onFrames(reply.frames);
        return;
      }
      waiting.delete(reply.id);
      if (reply.message !== undefined) promise.reject(new Error(reply.message));
      else promise.resolve({
        frameName: reply.frameName,
        frame: new Uint8Array(reply.frame),
        preview: new Uint8Array(reply.preview),
      });
    };
    // A worker that cannot start (or dies) fails what waits for it; the next call starts
    // a new one.
    worker.onerror = (event) => {
      event.preventDefault();
      const error = new Error(event.message || "The converter could not start");
      for (const promise of waiting.values()) promise.reject(error);
      waiting.clear();
      worker.terminate();
      worker = null;
    };
  }

  // What goes to the worker: a Blob (a File) as it is, which the worker reads in pieces, or a
  // copy of the bytes, so that the caller's stay as they are.
  function pictureFor(picture) {
    if (picture instanceof Blob) return picture;
    if (picture instanceof ArrayBuffer) return picture.slice(0);
    if (ArrayBuffer.isView(picture))
      return picture.buffer.slice(picture.byteOffset, picture.byteOffset + picture.byteLength);
    throw new TypeError("velmora: the picture is an ArrayBuffer, a typed array or a Blob");
  }

  // `withPreview` false leaves out the preview (an empty one), which costs a PNG's compression;
  // `onFrames`, when given, is told how many of a clip's frames are done.
  async function run(picture, fileName, chosen = {}, withPreview = true, onFrames = null) {
    const sent = pictureFor(picture);
    const list = velmoraArguments(chosen, table);
    if (!worker) startWorker();
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject, onFrames });
      worker.postMessage({ id, picture: sent, name: String(fileName), arguments: list, preview: withPreview },
                         sent instanceof ArrayBuffer ? [sent] : []);
    });
  }

  async function convert(picture, fileName, chosen = {}) {
    return (await run(picture, fileName, chosen, false)).frame;
  }

  return Object.freeze({ convert, run, options, zip: velmoraZip.zip });
})();
