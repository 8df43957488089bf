// The page: pictures chosen or dropped, the options made from velmora.options, each
// picture converted in the worker with its preview, its frame or all of them as a zip.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const form = $("options");
  const list = $("list");
  const status = $("status");
  const progress = $("progress");
  const downloadAll = $("download-all");
  const preview = $("preview");
  const caption = $("preview-caption");

  // One entry per picture: {file, item, result: {frameName, frame, preview} | null,
  // message, previewUrl}.
  let entries = [];
  let selected = null;
  let generation = 0;  // a newer run makes an older one's results stale

  // --- the options, one control per row of the converter's table -----------------------
  function control(option) {
    const id = "option-" + option.name;
    const wrapper = document.createElement("div");
    const label = document.createElement("label");
    label.htmlFor = id;
    label.textContent = "--" + option.name;
    const help = document.createElement("span");
    help.className = "help";
    help.id = id + "-help";
    help.textContent = option.help;
    let input;
    if (option.kind === "choice") {
      input = document.createElement("select");
      // An option with no default may be left out: the first entry leaves it out.
      if (option.default === undefined) {
        const none = document.createElement("option");
        none.value = "";
        none.textContent = "(not given)";
        input.append(none);
      }
      for (const choice of option.choices) {
        const item = document.createElement("option");
        item.value = item.textContent = choice;
        if (choice === option.default) item.selected = true;
        input.append(item);
      }
    } else if (option.kind === "switch") {
      input = document.createElement("input");
      input.type = "checkbox";
    } else {
      input = document.createElement("input");
      input.type = option.kind === "number" ? "number" : "text";
      if (option.default !== undefined) input.placeholder = option.default;
    }
    input.id = id;
    input.name = option.name;
    input.setAttribute("aria-describedby", help.id);
    wrapper.append(label, input, help);
    return wrapper;
  }

  for (const option of velmora.options) form.append(control(option));

  // --fps goes with --frames alone: it is offered while --frames is checked.
  const framesInput = form.elements["frames"];
  const fpsInput = form.elements["fps"];
  if (framesInput && fpsInput) {
    const offerFps = () => { fpsInput.disabled = !framesInput.checked; };
    framesInput.addEventListener("change", offerFps);
    offerFps();
  }

  // The options as velmora.convert takes them: only those that differ from their default.
  function chosenOptions() {
    const chosen = {};
    for (const option of velmora.options) {
      const input = form.elements[option.name];
      if (input.disabled) continue;
      if (option.kind === "switch") {
        if (input.checked) chosen[option.name] = true;
      } else if (input.value !== "" && input.value !== option.default) {
        chosen[option.name] = input.value;
      }
    }
    return chosen;
  }

  // --- the pictures -----------------------------------------------------------------------
  function setStatus(text) {
    status.textContent = text;
  }

  function show(entry) {
    selected = entry;
    for (const other of entries) other.item.classList.toggle("selected", other === entry);
    for (const other of entries) other.select.setAttribute("aria-pressed", String(other === entry));
    const ready = entry && entry.result;
    $("shown").hidden = !ready;
    if (!ready) return;
    preview.src = entry.previewUrl;
    preview.alt = "What the display shows for " + entry.file.name;
    caption.textContent = entry.file.name + " → " + entry.result.frameName + " (shown at twice its size)";
  }

  function save(name, bytes, type = "application/octet-stream") {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function itemFor(entry) {
    const item = document.createElement("li");
    const thumbnail = document.createElement("img");
    thumbnail.alt = "";
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = entry.file.name;
    const select = document.createElement("button");
    select.type = "button";
    select.className = "plain";
    select.textContent = "Show";
    select.setAttribute("aria-label", "Show the preview of " + entry.file.name);
    select.addEventListener("click", () => show(entry));
    const download = document.createElement("button");
    download.type = "button";
    download.textContent = "Download frame";
    download.disabled = true;
    download.addEventListener("click", () => save(entry.result.frameName, entry.result.frame));
    const error = document.createElement("span");
    error.className = "error";
    error.setAttribute("role", "alert");
    item.append(thumbnail, name, select, download, error);
    Object.assign(entry, { item, thumbnail, select, download, error });
    return item;
  }

  function forget(entry) {
    if (entry.previewUrl) URL.revokeObjectURL(entry.previewUrl);
    entry.previewUrl = null;
    entry.result = null;
    entry.message = null;
  }

  // Two pictures that would write the same name are refused as velmora-convert -d refuses
  // them: names compared with ASCII letters folded to lower case.
  function refuseSameNames() {
    const taken = new Map();
    for (const entry of entries) {
      if (!entry.result) continue;
      const folded = entry.result.frameName.replace(/[A-Z]/g, (c) => c.toLowerCase());
      const first = taken.get(folded);
      if (first) {
        entry.message = first.file.name + " and " + entry.file.name + " would both write \"" +
          entry.result.frameName + "\"";
        entry.result = null;
      } else {
        taken.set(folded, entry);
      }
    }
  }

  async function convertAll() {
    const run = ++generation;
    const options = chosenOptions();
    const total = entries.length;
    if (!total) return;
    progress.hidden = false;
    progress.max = total;
    progress.value = 0;
    // One picture: its progress cannot be counted, the bar only says that work goes on.
    if (total === 1) progress.removeAttribute("value");
    downloadAll.hidden = true;
    let done = 0;
    for (const entry of entries) {
      forget(entry);
      entry.download.disabled = true;
      entry.error.textContent = "";
      const converting = "Converting " + (done + 1) + " of " + total + ": " + entry.file.name;
      setStatus(converting + "…");
      // A clip's count of frames done, said at most once a second.
      let saidAt = Date.now();
      const onFrames = (frames) => {
        if (run !== generation || Date.now() - saidAt < 1000) return;
        saidAt = Date.now();
        setStatus(converting + ", frame " + frames + "…");
      };
      try {
        entry.result = await velmora.run(entry.file, entry.file.name, options, true, onFrames);
      } catch (error) {
        entry.message = error.message;
      }
      if (run !== generation) return;
      done += 1;
      if (total > 1) progress.value = done;
    }
    refuseSameNames();
    let failed = 0;
    for (const entry of entries) {
      if (entry.result) {
        entry.previewUrl = URL.createObjectURL(new Blob([entry.result.preview], { type: "image/png" }));
        entry.thumbnail.src = entry.previewUrl;
        entry.thumbnail.alt = "Preview of " + entry.file.name;
        entry.download.disabled = false;
        entry.download.textContent = options.frames ? "Download frames" : "Download frame";
        entry.download.setAttribute("aria-label", "Download " + entry.result.frameName);
      } else {
        failed += 1;
        entry.download.disabled = true;
        entry.thumbnail.removeAttribute("src");
        entry.thumbnail.alt = "";
        entry.error.textContent = entry.message;
      }
    }
    progress.hidden = true;
    downloadAll.hidden = total - failed < 2;
    setStatus((total - failed) + " converted, " + failed + " failed.");
    show(selected && entries.includes(selected) && selected.result ? selected : entries.find((e) => e.result) || null);
  }

  function choose(files) {
    for (const entry of entries) forget(entry);
    entries = [...files].map((file) => ({ file, result: null, message: null, previewUrl: null }));
    list.replaceChildren(...entries.map(itemFor));
    selected = null;
    convertAll();
  }

  $("files").addEventListener("change", (event) => choose(event.target.files));
  form.addEventListener("change", () => convertAll());
  downloadAll.addEventListener("click", () => {
    const files = entries.filter((entry) => entry.result)
      .map((entry) => ({ name: entry.result.frameName, bytes: entry.result.frame }));
    save("frames.zip", velmora.zip(files), "application/zip");
  });

  const drop = $("drop");
  for (const type of ["dragenter", "dragover"])
    document.addEventListener(type, (event) => {
      event.preventDefault();
      drop.classList.add("over");
    });
  for (const type of ["dragleave", "drop"])
    document.addEventListener(type, () => drop.classList.remove("over"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) choose(event.dataTransfer.files);
  });
})();
