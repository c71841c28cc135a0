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
    cell(row, p.port || t("none"));
    cell(row, p.data);
    const open = row.insertCell();
    for (const [sheet, label] of [["document", t("preferences")], ["device", t("properties")]]) {
      const a = element("a", "sheet-link", label);
      a.dataset.sheet = sheet;
      a.href = sheetLink(p.name, sheet);
      open.append(a, " ");
    }
    const remove = element("button", "remove", t("remove"));
    const rowError = element("span", "error");
    remove.onclick = async () => {
      if (!confirm(t("remove-ask", { name: p.name }))) return;
      await busy(remove, async () => {
        try {
          await call("DELETE", "/api/printers/" + encodeURIComponent(p.name));
          say(t("removed", { name: p.name }));
          $("#details").hidden = true;
          await showPrinters();
        } catch (e) { rowError.className = "error"; rowError.textContent = e.message; }
      });
    };
    const cell5 = row.insertCell();
    cell5.append(remove, " ");
    if (cups.answers) {
      const add = element("button", "cups", t("cups"));
      add.title = t("cups-hint", { server: cups.server });
      const done = element("span", "cups-result");
      add.onclick = () => busy(add, async () => {
        done.textContent = "";
        try {
          const q = await call("POST", "/api/printers/" + encodeURIComponent(p.name) + "/cups", {});
          rowError.textContent = "";
          done.textContent = t("cups-done", { queue: q.queue, uri: q.uri, stocks: q.stocks, device: q.device });
        } catch (e) { rowError.className = "error"; rowError.textContent = e.message; }
      });
      cell5.append(add, " ", done, " ");
    }
    cell5.append(rowError);
    printerCommands(p.name, open, rowError);
  }
  $("#no-printers").hidden = printers.length > 0;
}

// The status print of printers whose family has one and the test print (the family's own, else
// the test print command of the printer database as a job), from the row; the answer is said in
// the row, and so is why a printer has no test print.
async function printerCommands(name, where, said) {
  let commands = [];
  try { commands = await call("GET", "/api/printers/" + encodeURIComponent(name) + "/commands"); } catch (e) { return; }
  for (const c of commands) {
    if (c.unavailable) {
      where.append(element("span", "no-command", t("no-test", { reason: c.unavailable })), " ");
      continue;
    }
    const b = element("button", "command", t(c.command + "-print"));
    b.dataset.command = c.command;
    b.onclick = () => busy(b, async () => {
      try {
        await call("POST", "/api/printers/" + encodeURIComponent(name) + "/commands", { command: c.command });
        said.className = "done";
        said.textContent = t(c.command + "-sent");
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
  select.value = LANG;
  // the page speaks the language chosen at once, and its sheets open in it
  select.onchange = async () => {
    localStorage.setItem("thermalui-lang", select.value);
    useLanguage(select.value);
    await showPrinters();
    if (!$("#details").hidden) await showPrinter($("#details-title").textContent);
    document.body.dataset.lang = LANG;
  };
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
    jc.textContent = check.ok ? t("can-print") : t("job-check", { reason: check.reason });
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
// Each known capability's answer as read; its label is the page's text "c.<word>".
const CAPABILITIES = {
  fields: (a) => "0x" + (a.result >>> 0).toString(16),
  papers: (a) => a.entries.join(", "),
  papersize: (a) => a.entries.map(size).join("; "),
  minextent: (a) => a.entries.length ? size(a.entries[0]) : "—",
  maxextent: (a) => a.entries.length ? size(a.entries[0]) : "—",
  bins: (a) => a.entries.join(", "),
  duplex: (a) => t(a.result ? "yes" : "no"),
  size: (a) => t("bytes", { n: a.result }),
  extra: (a) => t("bytes", { n: a.result }),
  version: (a) => "0x" + (a.result >>> 0).toString(16).padStart(4, "0"),
  driver: (a) => "0x" + (a.result >>> 0).toString(16).padStart(4, "0"),
  binnames: (a) => a.entries.join(", "),
  enumresolutions: (a) => a.entries.map(([x, y]) => x === y ? `${x} dpi` : `${x} × ${y} dpi`).join(", "),
  filedependencies: (a) => a.entries.join(", ") || t("nothing"),
  truetype: (a) => a.result ? "0x" + (a.result >>> 0).toString(16) : t("nothing"),
  papernames: (a) => a.entries.join(", "),
  orientation: (a) => a.result ? a.result + "°" : t("no-landscape"),
  copies: (a) => String(a.result),
  binadjust: (a) => String(a.result),
  emf_compliant: (a) => t(a.result > 0 ? "yes" : "no"),
};
function readable(word, answer) {
  const a = { result: answer.result, entries: answer.entries || [] };
  const known = CAPABILITIES[word];
  const label = known ? t("c." + word) : word;
  if (answer.result === -1) return [label, t("not-supported")];
  return [label, known ? known(a) : String(a.result)];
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
      say(t("added", { name: form.get("name") }));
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
    document.body.dataset.lang = LANG;
    if (location.hash) showPrinter(decodeURIComponent(location.hash.slice(1)));
  } catch (e) { say(e.message, true); }
})();
