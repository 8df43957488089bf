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

function velmoraConvertIn(module, bytes, name, list) {
  // A view, not a copy: copying a typed array element by element would cost more than
  // some conversions.
  const picture = ArrayBuffer.isView(bytes) ? new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength)
                                            : new Uint8Array(bytes);
  const packed = packedArguments(list);
  const nameBytes = new TextEncoder().encode(name + "\0");
  const picturePointer = module._malloc(Math.max(picture.length, 1));
  const argumentsPointer = module._malloc(Math.max(packed.length, 1));
  const namePointer = module._malloc(nameBytes.length);
  if (!picturePointer || !argumentsPointer || !namePointer) {
    module._free(picturePointer);
    module._free(argumentsPointer);
    module._free(namePointer);
    return { message: "Out of memory" };
  }
  try {
    module.HEAPU8.set(picture, picturePointer);
    module.HEAPU8.set(packed, argumentsPointer);
    module.HEAPU8.set(nameBytes, namePointer);
    const ok = module._velmora_convert(picturePointer, picture.length, namePointer, argumentsPointer, packed.length);
    if (!ok) return { message: module.UTF8ToString(module._velmora_message()) };
    return {
      frameName: module.UTF8ToString(module._velmora_frame_name()),
      frame: copyOut(module, module._velmora_frame(), module._velmora_frame_size()),
      preview: copyOut(module, module._velmora_preview(), module._velmora_preview_size()),
    };
  } finally {
    module._free(picturePointer);
    module._free(argumentsPointer);
    module._free(namePointer);
  }
}

if (typeof module !== "undefined" && module.exports) module.exports = { velmoraArguments, velmoraConvertIn };
