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
  const header = $("header");
  const headerTitle = $("header-title");
  const headerShown = $("header-text");
  const copyStatus = $("copy-status");

  // One entry per picture: {file, item, result: {frameName, frame, preview} | null,
  // message, previewUrl}.
  let entries = [];
  let selected = null;
  let generation = 0;  // a newer run makes an older one's results stale

  // --- the options, one control per row of the converter's table, in its groups --------
  const kGroups = [["output", "Output"], ["placement", "Placement"], ["colour", "Colour"], ["animation", "Animation"]];

  function control(option) {
    const id = "option-" + option.name;
    const wrapper = document.createElement("div");
    wrapper.className = "option";
    const label = document.createElement("label");
    label.htmlFor = id;
    const text = document.createElement("span");
    text.textContent = option.label || option.name;
    const flag = document.createElement("code");
    flag.className = "flag";
    flag.textContent = "--" + option.name;
    label.append(text, " ", flag);
    const help = document.createElement("span");
    help.className = "help";
    help.id = id + "-help";
    help.textContent = option.help;
    if (option.kind !== "choice" && option.namedValues.length)
      help.textContent += ". The page takes the names: it reads no files.";
    // A bad value's message, shown at its field.
    const problem = document.createElement("span");
    problem.className = "problem";
    problem.id = id + "-problem";
    problem.hidden = true;
    let input;
    // An option that also takes a file (--palette) is offered by its named values alone:
    // the page has no files to read.
    const listed = option.kind === "choice" ? option.choices : option.namedValues;
    if (listed.length) {
      input = document.createElement("select");
      // An option with no default may be left out: the first entry leaves it out.
      if (option.default === undefined) {
        const none = document.createElement("option");
        none.value = "";
        none.textContent = "(not given)";
        input.append(none);
      }
      for (const choice of listed) {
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
      else if (option.value) input.placeholder = option.value;
    }
    input.id = id;
    input.name = option.name;
    input.setAttribute("aria-describedby", help.id + " " + problem.id);
    wrapper.append(label, input, help, problem);
    return wrapper;
  }

  for (const [group, title] of kGroups) {
    const members = velmora.options.filter((option) => (option.group || "output") === group);
    if (!members.length) continue;
    const fieldset = document.createElement("fieldset");
    fieldset.id = "group-" + group;
    const legend = document.createElement("legend");
    legend.textContent = title;
    fieldset.append(legend, ...members.map(control));
    form.append(fieldset);
  }
  // An option of a group the page does not know still gets its control.
  for (const option of velmora.options)
    if (!kGroups.some(([group]) => group === (option.group || "output"))) form.append(control(option));

  // --fps goes with --frames alone: it is offered while --frames is checked.
  const framesInput = form.elements["frames"];
  const fpsInput = form.elements["fps"];
  if (framesInput && fpsInput) {
    const offerFps = () => { fpsInput.disabled = !framesInput.checked; };
    framesInput.addEventListener("change", offerFps);
    offerFps();
  }

  // An option that depends on the pixel format (--palette, --scan, --threshold, ...) is
  // offered with the formats that take it, as the converter says (velmora-pixel-format-offers).
  const offers = JSON.parse($("velmora-pixel-format-offers").textContent);
  const formatInput = form.elements["pixel-format"];
  if (formatInput) {
    const offerForFormat = () => {
      for (const [name, offered] of Object.entries(offers[formatInput.value] || {})) {
        const input = form.elements[name];
        if (!input) continue;
        input.disabled = !offered;
        input.title = offered ? "" : "not with --pixel-format " + formatInput.value;
      }
    };
    formatInput.addEventListener("change", offerForFormat);
    offerForFormat();
  }

  // --- a bad value, marked at its field ------------------------------------------------
  // A usage error's problem names its option first ("--size takes WxH ..."): the option whose
  // field is marked, or null for any other message.
  function optionOfProblem(message) {
    const found = /^--([a-z0-9-]+)/.exec(message || "");
    return found && velmora.options.some((option) => option.name === found[1]) ? found[1] : null;
  }

  function markProblem(name, message) {
    for (const option of velmora.options) {
      const input = form.elements[option.name];
      const problem = $("option-" + option.name + "-problem");
      const bad = option.name === name;
      if (bad) input.setAttribute("aria-invalid", "true");
      else input.removeAttribute("aria-invalid");
      problem.hidden = !bad;
      problem.textContent = bad ? message : "";
    }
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

  // A C header's text is shown whole up to this many bytes; a larger one (a long clip's)
  // in part, and copied whole.
  const kShownHeaderBytes = 1 << 20;

  function headerText(entry) {
    return new TextDecoder().decode(entry.result.frame);
  }

  function show(entry) {
    selected = entry;
    for (const other of entries) other.item.classList.toggle("selected", other === entry);
    for (const other of entries) other.select.setAttribute("aria-pressed", String(other === entry));
    const ready = entry && entry.result;
    $("shown").hidden = !ready;
    const isHeader = !!ready && (entry.result.frameName.endsWith(".h") || entry.result.frameName.endsWith(".xbm"));
    header.hidden = !isHeader;
    copyStatus.textContent = "";
    if (isHeader) {
      const frame = entry.result.frame;
      headerTitle.textContent = "C header " + entry.result.frameName;
      headerShown.textContent = frame.length <= kShownHeaderBytes ? headerText(entry)
        : new TextDecoder().decode(frame.subarray(0, kShownHeaderBytes)) +
          "\n… (the first " + kShownHeaderBytes + " of " + frame.length + " bytes; the copy and the download hold all)";
    } else {
      headerShown.textContent = "";
    }
    if (!ready) return;
    preview.src = entry.previewUrl;
    preview.alt = "What the display shows for " + entry.file.name;
    caption.textContent = entry.file.name + " → " + entry.result.frameName + " (shown at twice its size)";
  }

  async function copyHeader() {
    if (!selected || !selected.result) return;
    const text = headerText(selected);
    try {
      await navigator.clipboard.writeText(text);
    } catch (error) {
      // Where the page may not write the clipboard (some browsers from the disk), the whole
      // text is selected in a field of its own and copied as the menu's Copy would.
      const area = document.createElement("textarea");
      area.value = text;
      area.readOnly = true;
      area.className = "copying";
      document.body.append(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      $("copy-header").focus();
      if (!copied) {
        copyStatus.textContent = "Not copied: select the text and copy it, or download the header.";
        return;
      }
    }
    copyStatus.textContent = "Copied " + selected.result.frameName + ".";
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

  // A bad value, found by converting an empty picture, which every option takes: {name,
  // message} or null.
  async function problemOf(options) {
    try {
      await velmora.run(new Uint8Array(0), "check.png", options, false);
    } catch (error) {
      const name = optionOfProblem(error.message);
      if (name) return { name, message: error.message };
    }
    return null;
  }

  function clearItem(entry) {
    entry.download.disabled = true;
    entry.thumbnail.removeAttribute("src");
    entry.thumbnail.alt = "";
    entry.error.textContent = "";
  }

  async function convertAll() {
    const run = ++generation;
    const options = chosenOptions();
    const total = entries.length;
    // A bad value would fail every picture alike: it is said once, at its field, and
    // nothing is converted.
    const problem = await problemOf(options);
    if (run !== generation) return;
    markProblem(problem && problem.name, problem && problem.message);
    if (problem) {
      for (const entry of entries) {
        forget(entry);
        clearItem(entry);
      }
      downloadAll.hidden = true;
      progress.hidden = true;
      setStatus("Nothing converted: " + problem.message);
      show(null);
      return;
    }
    if (!total) {
      setStatus("No picture chosen yet.");
      return;
    }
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
        clearItem(entry);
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

  $("files").addEventListener("change", (event) => {
    choose(event.target.files);
    // Emptied, so that choosing the same file again (changed on the disk) converts it again.
    event.target.value = "";
  });
  $("copy-header").addEventListener("click", copyHeader);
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
