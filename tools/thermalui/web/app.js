"use strict";
// The printers page: every action goes through the JSON interface of the same server (common.js).
function cell(row, text, cls) {
  const td = row.insertCell();
  td.textContent = text;
  if (cls) td.className = cls;
  return td;
}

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
        } catch (e) { rowError.textContent = e.message; }
      });
    };
    row.insertCell().append(remove, " ", rowError);
  }
  $("#no-printers").hidden = printers.length > 0;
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
      const row = body.insertRow();
      cell(row, word);
      cell(row, String(answer.result));
      cell(row, (answer.entries || []).map((e) => Array.isArray(e) ? e.join(" x ") : String(e)).join(", "), "entries");
    }
    $("#details").hidden = false;
  } catch (e) { say(e.message, true); }
}

async function showFolders() {
  const folders = await call("GET", "/api/folders");
  const select = $("#add select[name=data]");
  select.replaceChildren();
  $("#folders").textContent = folders.map((f) => f.folder).join(", ");
  for (const f of folders) {
    for (const file of f.files) {
      const o = document.createElement("option");
      o.value = f.folder + "/" + file;
      o.textContent = file + " (" + f.folder + ")";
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
    await Promise.all([showPrinters(), showFolders()]);
    if (location.hash) showPrinter(decodeURIComponent(location.hash.slice(1)));
  } catch (e) { say(e.message, true); }
})();
