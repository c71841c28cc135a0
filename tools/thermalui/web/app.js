"use strict";
// The printers page: every action goes through the JSON interface of the same server (common.js).
function cell(row, text, cls) {
  const td = row.insertCell();
  td.textContent = text;
  if (cls) td.className = cls;
  return td;
}

// The CUPS scheduler "Add to CUPS" talks to; the button shows only when it answers.
let cups = { answers: false };

async function showPrinters() {
  const printers = await call("GET", "/api/printers");
  const body = $("#printers tbody");
  body.replaceChildren();
  for (const p of printers) {
    const row = body.insertRow();
    const name = cell(row, "");
    const link = document.createElement("a");
    link.href = "#" + encodeURIComponent(p.name);
    link.textContent = p.name;
    link.onclick = () => showPrinter(p.name);
    name.append(link);
    cell(row, p.port || "(none)");
    cell(row, p.data);
    const open = row.insertCell();
    for (const [sheet, label] of [["document", "Printing preferences"], ["device", "Printer properties"]]) {
      const a = element("a", "sheet-link", label);
      a.dataset.sheet = sheet;
      a.href = sheetLink(p.name, sheet);
      open.append(a, " ");
    }
    const remove = element("button", "remove", "Remove");
    const rowError = element("span", "error");
    remove.onclick = async () => {
      if (!confirm(`Remove the printer "${p.name}"? Its settings are removed with it.`)) return;
      await busy(remove, async () => {
        try {
          await call("DELETE", "/api/printers/" + encodeURIComponent(p.name));
          say("Removed " + p.name + ".");
          $("#details").hidden = true;
          await showPrinters();
        } catch (e) { rowError.className = "error"; rowError.textContent = e.message; }
      });
    };
    const cell5 = row.insertCell();
    cell5.append(remove, " ");
    if (cups.answers) {
      const add = element("button", "cups", "Add to CUPS");
      add.title = "Make or update this printer's CUPS queue at " + cups.server;
      const done = element("span", "cups-result");
      add.onclick = () => busy(add, async () => {
        done.textContent = "";
        try {
          const q = await call("POST", "/api/printers/" + encodeURIComponent(p.name) + "/cups", {});
          rowError.textContent = "";
          done.textContent = `CUPS queue ${q.queue} (${q.uri}): ${q.stocks} page sizes, device ${q.device}`;
        } catch (e) { rowError.className = "error"; rowError.textContent = e.message; }
      });
      cell5.append(add, " ", done, " ");
    }
    cell5.append(rowError);
    printerCommands(p.name, open, rowError);
  }
  $("#no-printers").hidden = printers.length > 0;
}

// The status print and test print of printers whose family has them, from the row; the answer is
// said in the row.
async function printerCommands(name, where, said) {
  let commands = [];
  try { commands = await call("GET", "/api/printers/" + encodeURIComponent(name) + "/commands"); } catch (e) { return; }
  for (const c of commands) {
    const b = element("button", "command", c.text.charAt(0).toUpperCase() + c.text.slice(1));
    b.dataset.command = c.command;
    b.onclick = () => busy(b, async () => {
      try {
        await call("POST", "/api/printers/" + encodeURIComponent(name) + "/commands", { command: c.command });
        said.className = "done";
        said.textContent = `Sent the ${c.text} to the printer.`;
      } catch (e) { said.className = "error"; said.textContent = e.message; }
    });
    where.append(b, " ");
  }
}

function sheetLink(printer, sheet) {
  const q = new URLSearchParams({ printer, sheet, lang: $("#lang").value || "en" });
  const devmode = $("#devmode").value.trim();
  if (sheet === "document" && devmode) q.set("devmode", devmode);
  return "/sheet.html?" + q.toString();
}

function refreshLinks() {
  for (const a of document.querySelectorAll("a.sheet-link"))
    a.href = sheetLink(a.closest("tr").cells[0].textContent, a.dataset.sheet);
}

async function showLanguages() {
  const select = $("#lang");
  for (const l of await call("GET", "/api/languages")) {
    const o = element("option", "", l.name);
    o.value = l.code;
    select.append(o);
  }
  select.value = localStorage.getItem("thermalui-lang") || "en";
  select.onchange = () => { localStorage.setItem("thermalui-lang", select.value); refreshLinks(); };
  $("#devmode").oninput = refreshLinks;
}

async function showPrinter(name) {
  try {
    const [caps, check] = await Promise.all([
      call("GET", "/api/printers/" + encodeURIComponent(name) + "/caps"),
      call("GET", "/api/printers/" + encodeURIComponent(name) + "/check"),
    ]);
    $("#details-title").textContent = name;
    const jc = $("#job-check");
    jc.textContent = check.ok ? "Job check of the default settings: can print." : "Job check: " + check.reason;
    jc.className = check.ok ? "ok" : "refused";
    const body = $("#caps tbody");
    body.replaceChildren();
    for (const [word, answer] of Object.entries(caps)) {
      const [label, shown] = readable(word, answer);
      const row = body.insertRow();
      row.dataset.capability = word;
      cell(row, label);
      cell(row, shown, "entries");
    }
    $("#details").hidden = false;
  } catch (e) { say(e.message, true); }
}

// A capability's answer as a person reads it: sizes (tenths of a millimetre) in mm and inches,
// resolutions in dpi, yes or no, versions in hexadecimal.
const mm = (tenths) => (tenths / 10).toFixed(1);
const inches = (tenths) => (tenths / 254).toFixed(2);
const size = ([w, h]) => `${mm(w)} × ${mm(h)} mm (${inches(w)} × ${inches(h)} in)`;
const CAPABILITIES = {
  fields: ["Device mode fields", (a) => "0x" + (a.result >>> 0).toString(16)],
  papers: ["Paper numbers", (a) => a.entries.join(", ")],
  papersize: ["Paper sizes", (a) => a.entries.map(size).join("; ")],
  minextent: ["Smallest paper", (a) => a.entries.length ? size(a.entries[0]) : "—"],
  maxextent: ["Largest paper", (a) => a.entries.length ? size(a.entries[0]) : "—"],
  bins: ["Paper source numbers", (a) => a.entries.join(", ")],
  duplex: ["Two-sided printing", (a) => a.result ? "yes" : "no"],
  size: ["Device mode size", (a) => a.result + " bytes"],
  extra: ["Driver's own settings", (a) => a.result + " bytes"],
  version: ["Device mode version", (a) => "0x" + (a.result >>> 0).toString(16).padStart(4, "0")],
  driver: ["Driver version", (a) => "0x" + (a.result >>> 0).toString(16).padStart(4, "0")],
  binnames: ["Paper sources", (a) => a.entries.join(", ")],
  enumresolutions: ["Resolutions", (a) => a.entries.map(([x, y]) => x === y ? `${x} dpi` : `${x} × ${y} dpi`).join(", ")],
  filedependencies: ["Files it needs", (a) => a.entries.join(", ") || "none"],
  truetype: ["TrueType fonts", (a) => a.result ? "0x" + (a.result >>> 0).toString(16) : "none"],
  papernames: ["Paper names", (a) => a.entries.join(", ")],
  orientation: ["Landscape turns by", (a) => a.result ? a.result + "°" : "no landscape"],
  copies: ["Most copies", (a) => String(a.result)],
  binadjust: ["Paper feed adjustment", (a) => String(a.result)],
  emf_compliant: ["Enhanced metafiles", (a) => a.result > 0 ? "yes" : "no"],
};
function readable(word, answer) {
  const a = { result: answer.result, entries: answer.entries || [] };
  const known = CAPABILITIES[word];
  if (answer.result === -1) return [known ? known[0] : word, "not supported"];
  return known ? [known[0], known[1](a)] : [word, String(a.result)];
}

async function showFolders() {
  const folders = await call("GET", "/api/folders");
  const select = $("#add select[name=data]");
  select.replaceChildren();
  $("#folders").textContent = folders.map((f) => f.folder).join(", ");
  for (const f of folders) {
    for (const file of f.files) {
      const o = document.createElement("option");
      o.value = f.folder + "/" + file.file;
      o.textContent = (file.name || file.file) + " — " + file.file + " (" + f.folder + ")";
      select.append(o);
    }
  }
}

$("#add").onsubmit = async (event) => {
  event.preventDefault();
  const form = new FormData(event.target);
  const failed = $("#add-error");
  await busy(event.target.querySelector("button[type=submit]"), async () => {
    try {
      await call("POST", "/api/printers", { name: form.get("name"), data: form.get("data"), port: form.get("port") });
      failed.textContent = "";
      say("Added " + form.get("name") + ".");
      event.target.reset();
      await showPrinters();
    } catch (e) { failed.textContent = e.message; say(""); }
  });
};

(async () => {
  try {
    const info = await call("GET", "/api/info");
    $("#store").textContent = info.store;
    await showLanguages();
    cups = await call("GET", "/api/cups").catch(() => ({ answers: false }));
    await Promise.all([showPrinters(), showFolders()]);
    if (location.hash) showPrinter(decodeURIComponent(location.hash.slice(1)));
  } catch (e) { say(e.message, true); }
})();
