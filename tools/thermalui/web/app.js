"use strict";
// The printers page: every action goes through the JSON interface of the same server.
const $ = (s) => document.querySelector(s);

function say(text, error) {
  const m = $("#message");
  m.textContent = text;
  m.className = error ? "error" : "";
}

async function call(method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const r = await fetch(path, init);
  const text = await r.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch (e) { data = { error: text }; }
  if (!r.ok) throw new Error((data && data.error) || r.statusText);
  return data;
}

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
    const remove = document.createElement("button");
    remove.textContent = "Remove";
    remove.onclick = async () => {
      try {
        await call("DELETE", "/api/printers/" + encodeURIComponent(p.name));
        say("Removed " + p.name + ".");
        $("#details").hidden = true;
        await showPrinters();
      } catch (e) { say(e.message, true); }
    };
    row.insertCell().append(remove);
  }
  $("#no-printers").hidden = printers.length > 0;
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
  try {
    await call("POST", "/api/printers", { name: form.get("name"), data: form.get("data"), port: form.get("port") });
    say("Added " + form.get("name") + ".");
    event.target.reset();
    await showPrinters();
  } catch (e) { say(e.message, true); }
};

(async () => {
  try {
    const info = await call("GET", "/api/info");
    $("#store").textContent = info.store;
    await Promise.all([showPrinters(), showFolders()]);
    if (location.hash) showPrinter(decodeURIComponent(location.hash.slice(1)));
  } catch (e) { say(e.message, true); }
})();
