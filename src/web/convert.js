// What the worker, the page and the node tools share: options as the converter's
// arguments, and one conversion through the WebAssembly module's C interface.
"use strict";

// {"byte-order": "big", "format": "c"} as ["--byte-order=big", "--format=c"]: an option
// whose table row is a switch is given alone when true; an unknown name goes to the
// converter as it is, which refuses it in its own words.
function velmoraArguments(options, table) {
  const list = [];
  for (const [name, value] of Object.entries(options || {})) {
    if (value === undefined || value === null || value === false) continue;
    const row = table.find((option) => option.name === name);
    if (value === true && (!row || row.kind === "switch")) list.push("--" + name);
    else list.push("--" + name + "=" + String(value));
  }
  return list;
}

// The converter's arguments, each ended by a zero byte, as velmora_convert takes them.
function packedArguments(list) {
  const encoder = new TextEncoder();
  const parts = list.map((argument) => encoder.encode(argument));
  const packed = new Uint8Array(parts.reduce((sum, part) => sum + part.length + 1, 0));
  let at = 0;
  for (const part of parts) {
    packed.set(part, at);
    at += part.length + 1;
  }
  return packed;
}

function copyOut(module, pointer, size) {
  return module.HEAPU8.slice(pointer, pointer + size).buffer;
}

// Copies the bytes into the module's memory: their address, to be freed; 0 when there is no room.
function velmoraCopyIn(module, bytes) {
  const pointer = module._malloc(Math.max(bytes.length, 1));
  if (pointer) module.HEAPU8.set(bytes, pointer);
  return pointer;
}

// One conversion. `picture` is the bytes (an ArrayBuffer or a typed array), or a reader
// {size, read(offset, target)} that fills the Uint8Array `target` from `offset` and returns
// how many bytes it put there: a large file is then read in pieces, never held whole.
// Returns {frameName, frame, preview} (ArrayBuffers; the preview empty unless `withPreview`)
// or {message}. `onFrames`, when given, is told the count of a clip's frames done after each.
function velmoraConvertIn(module, picture, name, list, withPreview = true, onFrames = null) {
  const reader = typeof picture.read === "function" ? picture : null;
  // A view, not a copy: copying a typed array element by element would cost more than
  // some conversions.
  const bytes = reader ? null
    : ArrayBuffer.isView(picture) ? new Uint8Array(picture.buffer, picture.byteOffset, picture.byteLength)
    : new Uint8Array(picture);
  const packed = packedArguments(list);
  const pointers = [velmoraCopyIn(module, packed), velmoraCopyIn(module, new TextEncoder().encode(name + "\0"))];
  if (bytes) pointers.push(velmoraCopyIn(module, bytes));
  try {
    if (pointers.some((pointer) => !pointer)) return { message: "Out of memory" };
    const [argumentsPointer, namePointer, bytesPointer] = pointers;
    let ok;
    module.velmoraProgress = onFrames;
    if (reader) {
      module.velmoraRead = (offset, target) => reader.read(offset, target);
      ok = module._velmora_convert_read(reader.size, namePointer, argumentsPointer, packed.length, withPreview ? 1 : 0);
    } else {
      ok = module._velmora_convert(bytesPointer, bytes.length, namePointer, argumentsPointer, packed.length,
                                   withPreview ? 1 : 0);
    }
    if (!ok) return { message: module.UTF8ToString(module._velmora_message()) };
    return {
      frameName: module.UTF8ToString(module._velmora_frame_name()),
      frame: copyOut(module, module._velmora_frame(), module._velmora_frame_size()),
      preview: copyOut(module, module._velmora_preview(), module._velmora_preview_size()),
    };
  } finally {
    module.velmoraRead = null;
    module.velmoraProgress = null;
    for (const pointer of pointers) if (pointer) module._free(pointer);
  }
}

if (typeof module !== "undefined" && module.exports) module.exports = { velmoraArguments, velmoraConvertIn };
