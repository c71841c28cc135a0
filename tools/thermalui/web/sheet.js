"use strict";
// One printer's property sheet, run by the driver on the server: this page shows what the dialog
// or sheet on top shows (laid out as its template lays it out) and sends each action of the person
// back. Every reply is the next state, taken on the sheet's own thread.
const PX = 2;  // pixels per dialog unit, as the server's pictures of the dialogs
const KIND = { PUSH: 1, DEFPUSH: 2, CHECK: 3, AUTOCHECK: 4, AUTO3: 5, RADIO: 6, AUTORADIO: 7, GROUP: 8, EDIT: 9,
  LTEXT: 10, RTEXT: 11, CTEXT: 12, COMBO: 13, LIST: 14, SCROLLBAR: 15, OWNERDRAW: 16, ICON: 17, BITMAP: 18,
  TAB: 19, TREE: 20, UPDOWN: 21 };
const FLAG = { DROPDOWN: 0x2, MULTISEL: 0x8, EXTENDEDSEL: 0x10, VERT: 0x40, MULTILINE: 0x800, PASSWORD: 0x1000 };
const SB = { LINEUP: 0, LINEDOWN: 1, THUMBPOSITION: 4 };
const TVOT = { TWO: 0, THREE: 1, UPDOWN: 2, TRACKBAR: 3, SCROLLBAR: 4, LIST: 5, COMBO: 6, EDIT: 7, PUSH: 8, CHECK: 9 };
const ITEM = { WIDTH: 104, HEIGHT: 105, GAP: 108, STOCK: 115, ORIENTATION: 119 };

const query = new URLSearchParams(location.search);
const printer = query.get("printer") || "";
const sheetKind = query.get("sheet") === "device" ? "device" : "document";
let sheetId = null, state = null;

// "&Copies" as the control shows it: the mnemonic marker dropped, "&&" a plain "&".
const shown = (t) => (t || "").replace(/&&/g, "\u0001").replace(/&/g, "").replace(/\u0001/g, "&");

// The person's gestures go to the server one after the other, each with the state it answers
// (a field left by a click on a button is two gestures: the field's text, then the click).
// A gesture made while an earlier one is still under way waits its turn; if by then the dialog it
// was made on is gone (or the message box it answered), it is dropped, never replayed on what the
// page shows next. A step that takes a while shows the page busy.
let queue = Promise.resolve(), pending = 0, busyTimer = null;
function shownHandles(s) {
  if (!s || s.state !== "open") return [];
  if (s.view.kind === "dialog") return [s.view.dialog.handle];
  return [s.view.sheet.handle].concat(s.view.sheet.pageDialog ? [s.view.sheet.pageDialog.handle] : []);
}
function post(body) {
  const madeOn = state && state.serial;
  ++pending;
  if (!busyTimer) busyTimer = setTimeout(() => { $("#window").classList.add("busy"); document.body.setAttribute("aria-busy", "true"); }, 300);
  queue = queue.then(async () => {
    if (!state || state.state !== "open") return;
    if (state.serial !== madeOn) {
      const stale = body.dialog !== undefined ? !shownHandles(state).includes(body.dialog) || state.modal
        : !state.modal;
      if (stale) return;
    }
    try {
      render(await call("POST", `/api/sheets/${sheetId}/actions`, Object.assign({ serial: state.serial }, body)));
    } catch (e) {
      say(e.message, true);
      try { render(await call("GET", `/api/sheets/${sheetId}`), true); } catch (ignored) { /* said above */ }
    }
  }).finally(() => {
    if (--pending === 0) {
      clearTimeout(busyTimer);
      busyTimer = null;
      $("#window").classList.remove("busy");
      document.body.removeAttribute("aria-busy");
    }
  });
  return queue;
}

// One gesture on a dialog: an action, or a few done in turn (a field typed and left).
const act = (dialog, action) => post({ dialog, actions: [].concat(action) });
// The answer to a message box or the file dialog.
const answer = (body) => post(body);

// ---- a dialog as its template lays it out ----
function place(e, c) {
  const [l, t, r, b] = c.rect;
  e.style.left = l * PX + "px";
  e.style.top = t * PX + "px";
  e.style.width = Math.max(0, r - l) * PX + "px";
  // a combo box's template height holds its dropped list; closed it is one line high
  const high = c.kind === KIND.COMBO ? Math.min(b - t, 14) : b - t;
  e.style.height = Math.max(0, high) * PX + "px";
}

function control(d, c) {
  const send = (action) => act(d.handle, [].concat(action).map((a) => Object.assign({ id: c.id }, a)));
  let e;
  switch (c.kind) {
    case KIND.PUSH: case KIND.DEFPUSH:
      e = element("button", c.kind === KIND.DEFPUSH ? "ctl default" : "ctl", shown(c.text));
      e.onclick = () => send({ kind: "click" });
      break;
    case KIND.CHECK: case KIND.AUTOCHECK: case KIND.AUTO3: case KIND.RADIO: case KIND.AUTORADIO: {
      e = element("label", "ctl check");
      const box = element("input");
      box.type = c.kind >= KIND.RADIO ? "radio" : "checkbox";
      box.checked = c.check === 1;
      box.indeterminate = c.check === 2;
      box.disabled = !c.enabled;
      box.onclick = (ev) => { ev.preventDefault(); send({ kind: "click" }); };
      e.append(box, shown(c.text));
      break;
    }
    case KIND.GROUP:
      e = element("div", "ctl group");
      if (c.text) e.append(element("span", "legend", shown(c.text)));
      break;
    case KIND.EDIT: {
      const multi = c.flags & FLAG.MULTILINE;
      e = element(multi ? "textarea" : "input", "ctl edit");
      if (!multi) e.type = c.flags & FLAG.PASSWORD ? "password" : "text";
      e.value = c.text;
      e.readOnly = c.readOnly;
      if (c.limit > 0) e.maxLength = c.limit;
      e.onchange = () => send([{ kind: "type", text: e.value }, { kind: "leave" }]);
      // Enter in a field presses the dialog's default button, the field's text typed first
      if (!multi) {
        e.addEventListener("keydown", (ev) => {
          if (ev.key !== "Enter") return;
          ev.preventDefault();
          e.onchange = null;
          send([{ kind: "type", text: e.value }, { kind: "enter" }]);
        });
      }
      break;
    }
    case KIND.LTEXT: case KIND.RTEXT: case KIND.CTEXT:
      e = element("div", "ctl text " + (c.kind === KIND.RTEXT ? "right" : c.kind === KIND.CTEXT ? "center" : ""),
        shown(c.text));
      break;
    case KIND.COMBO:
      if (c.flags & FLAG.DROPDOWN) {
        e = element("input", "ctl edit");
        e.value = c.text;
        const list = element("datalist");
        list.id = "list-" + d.handle + "-" + c.id;
        for (const it of c.items) list.append(new Option(it.text));
        e.setAttribute("list", list.id);
        e.onchange = () => {
          const at = c.items.findIndex((it) => it.text === e.value);
          send(at >= 0 ? { kind: "select", index: at } : [{ kind: "type", text: e.value }, { kind: "leave" }]);
        };
        document.body.append(list);
      } else {
        e = element("select", "ctl combo");
        c.items.forEach((it, i) => e.append(new Option(it.text, i, false, i === c.selection)));
        if (c.selection < 0) e.selectedIndex = -1;
        e.onchange = () => send({ kind: "select", index: e.selectedIndex });
      }
      break;
    case KIND.LIST: case KIND.TREE: case KIND.TAB: {
      e = element("div", "ctl list" + (c.kind === KIND.TAB ? " tabs" : ""));
      e.setAttribute("role", "listbox");
      e.tabIndex = c.enabled ? 0 : -1;
      const multi = c.flags & (FLAG.MULTISEL | FLAG.EXTENDEDSEL);
      // the keyboard: arrows move the choice, Home and End go to the ends, Enter opens the row
      e.addEventListener("keydown", (ev) => {
        if (!c.enabled || !c.items.length) return;
        const at = Math.max(0, c.selection);
        const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: c.items.length - 1 }[ev.key];
        if (to !== undefined) {
          ev.preventDefault();
          if (to >= 0 && to < c.items.length && to !== c.selection) send({ kind: "select", index: to });
        } else if (ev.key === "Enter" && c.selection >= 0) {
          ev.preventDefault();
          send({ kind: "dblclick", index: c.selection });
        }
      });
      c.items.forEach((it, i) => {
        const row = element("div", "row", it.text);
        row.dataset.index = i;
        row.setAttribute("role", "option");
        row.setAttribute("aria-selected", String(multi ? it.selected : i === c.selection));
        if (multi ? it.selected : i === c.selection) row.classList.add("selected");
        row.onclick = () => { if (c.enabled) send({ kind: "select", index: i }); };
        row.ondblclick = () => { if (c.enabled) send({ kind: "dblclick", index: i }); };
        e.append(row);
      });
      break;
    }
    case KIND.SCROLLBAR: {
      e = element("input", "ctl scroll" + (c.flags & FLAG.VERT ? " vertical" : ""));
      e.type = "range";
      [e.min, e.max, e.value] = c.scroll;
      e.onchange = () => send({ kind: "scroll", code: SB.THUMBPOSITION, position: Number(e.value) });
      break;
    }
    case KIND.UPDOWN: {
      e = element("div", "ctl updown");
      for (const [label, code] of [["▲", SB.LINEUP], ["▼", SB.LINEDOWN]]) {
        const b = element("button", "", label);
        b.onclick = () => send({ kind: "scroll", code });
        b.disabled = !c.enabled;
        e.append(b);
      }
      break;
    }
    default: {  // owner-drawn frames, icons and pictures: the server's drawing of the dialog, cut to the control
      e = element("div", "ctl picture");
      // cut from the server's drawing of the dialog (its title bar is 24 pixels high)
      e.style.backgroundImage = `url("/api/sheets/${sheetId}/picture.svg?serial=${state.serial}")`;
      e.style.backgroundPosition = `-${c.rect[0] * PX}px -${c.rect[1] * PX + 24}px`;
      e.onclick = (ev) => {
        const r = e.getBoundingClientRect();
        act(d.handle, { kind: "mousedown", x: Math.round(c.rect[0] * PX + ev.clientX - r.left),
          y: Math.round(c.rect[1] * PX + ev.clientY - r.top), shift: ev.shiftKey, control: ev.ctrlKey });
      };
    }
  }
  place(e, c);
  e.dataset.id = c.id;
  if ([KIND.EDIT, KIND.COMBO, KIND.LIST, KIND.SCROLLBAR, KIND.UPDOWN, KIND.OWNERDRAW].includes(c.kind)) {
    const name = labelOf(d, c);
    if (name) e.setAttribute("aria-label", name);
  }
  if ("disabled" in e) e.disabled = !c.enabled;
  if (!c.enabled) e.classList.add("disabled");
  e.oncontextmenu = (ev) => { ev.preventDefault(); act(d.handle, { kind: "help", id: c.id }); };
  e.addEventListener("keydown", (ev) => {
    if (ev.key === "F1") { ev.preventDefault(); act(d.handle, { kind: "help", id: c.id }); }
  });
  return e;
}

// A field's name as a person reads it: the text before it in the dialog's order (a label precedes
// its field), else the group it lies in.
function labelOf(d, c) {
  const at = d.controls.indexOf(c);
  for (let i = at - 1; i >= 0; --i) {
    const k = d.controls[i].kind;
    if (k >= KIND.LTEXT && k <= KIND.CTEXT && d.controls[i].text.trim()) return shown(d.controls[i].text).replace(/:\s*$/, "");
    if (k !== KIND.LTEXT && k !== KIND.RTEXT && k !== KIND.CTEXT && k !== KIND.UPDOWN) break;
  }
  const [l, t] = c.rect;
  const group = d.controls.find((g) => g.kind === KIND.GROUP && g.text && g.rect[0] <= l && g.rect[1] <= t &&
    g.rect[2] >= c.rect[2] && g.rect[3] >= c.rect[3]);
  return group ? shown(group.text) : "";
}

function dialogClient(d) {
  const client = element("div", "client");
  client.dataset.template = d.english;
  client.dataset.handle = d.handle;
  client.style.width = d.width + "px";
  client.style.height = d.height + "px";
  for (const c of d.controls) {
    if (!c.visible) continue;
    const e = control(d, c);
    if (c.focused) e.dataset.focus = "1";
    client.append(e);
  }
  return client;
}

function frame(caption) {
  const box = element("div", "dlg");
  box.append(element("div", "caption", caption));
  return box;
}

// ---- the option tree of the sheet's settings page ----
function option(sheet, o) {
  const row = element("div", "option" + (o.type < 0 ? " header" : ""));
  row.style.paddingLeft = o.level * 1.4 + "em";
  row.dataset.option = o.id;
  const send = (action) => act(sheet.handle, Object.assign({ id: o.id }, action));
  if (o.type < 0) { row.textContent = o.name; return row; }
  if (o.type === TVOT.PUSH) {
    const b = element("button", "", o.name);
    b.disabled = !o.enabled;
    b.onclick = () => send({ kind: "push" });
    row.append(b);
    return row;
  }
  const label = element("label", "", o.name);
  let input;
  switch (o.type) {
    case TVOT.TWO: case TVOT.THREE: case TVOT.LIST: case TVOT.COMBO:
      input = element("select");
      o.choices.forEach((c, i) => input.append(new Option(c, i, false, i === o.sel)));
      input.onchange = () => send({ kind: "item", index: input.selectedIndex });
      break;
    case TVOT.UPDOWN: case TVOT.TRACKBAR: case TVOT.SCROLLBAR:
      input = element("input");
      input.type = "number";
      input.min = o.low;
      input.max = o.high;
      input.value = o.sel;
      input.onchange = async () => {
        const n = Number(input.value);
        if (!Number.isInteger(n)) { say(t("whole", { name: o.name }), true); input.value = o.sel; return; }
        await send({ kind: "item", index: n });
        if (n < o.low || n > o.high) say(t("outside", { name: o.name, n, low: o.low, high: o.high }), true);
      };
      break;
    case TVOT.CHECK:
      input = element("input");
      input.type = "checkbox";
      input.checked = o.sel !== 0;
      input.onchange = () => send({ kind: "item", index: input.checked ? 1 : 0 });
      break;
    default:
      input = element("input");
      input.value = o.value;
      input.onchange = () => send({ kind: "item", text: input.value });
  }
  input.disabled = !o.enabled;
  input.name = "option-" + o.id;
  label.append(input);
  row.append(label);
  if (o.type === TVOT.UPDOWN) {
    const postfix = o.value.replace(/^-?\d+\s*/, "");
    row.append(element("span", "postfix", postfix + "  (" + o.low + " – " + o.high + ")"));
  }
  if (o.stop) {
    const mark = element("span", "stop", "⛔");
    mark.title = t("limited");
    row.append(mark);
  }
  return row;
}

// ---- the chosen stock, to scale: labels of the width and height on their liner, the gap between ----
function stockPicture(options) {
  const find = (id) => options.find((o) => o.id === id && o.visible);
  const width = find(ITEM.WIDTH), height = find(ITEM.HEIGHT);
  if (!width || !height) return null;
  const gap = find(ITEM.GAP), stock = find(ITEM.STOCK), orientation = find(ITEM.ORIENTATION);
  const w = Math.max(1, width.sel), h = Math.max(1, height.sel), g = gap ? Math.max(0, gap.sel) : 0;
  const unit = width.value.replace(/^-?\d+\s*/, "");
  const box = element("aside", "stock");
  box.append(element("h3", "", stock ? stock.value : t("stock")));
  const NS = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(NS, "svg");
  const W = 240, H = 300, margin = 16;
  const scale = Math.min((W - 2 * margin) / (w * 1.12), (H - 2 * margin) / (2 * h + 2 * g + h / 2));
  svg.setAttribute("width", W);
  svg.setAttribute("height", H);
  svg.setAttribute("viewBox", `0 0 ${W} ${H}`);
  svg.id = "stock-picture";
  const add = (tag, attrs, text) => {
    const e = document.createElementNS(NS, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    svg.append(e);
    return e;
  };
  const lw = w * scale, lh = h * scale, lg = g * scale;
  const x = (W - lw) / 2, liner = lw * 0.06;
  add("rect", { x: x - liner, y: 0, width: lw + 2 * liner, height: H, class: "liner" });
  let y = margin;
  for (let n = 0; y < H; ++n) {
    add("rect", { x, y, width: lw, height: lh, rx: Math.min(6, lw / 20), class: "label",
      "data-width": w, "data-height": h, "data-gap": g });
    if (n === 0) {
      const turn = orientation ? (orientation.sel & 3) * 90 : 0;
      add("text", { x: x + lw / 2, y: y + lh / 2, class: "letter", "font-size": Math.max(8, Math.min(lw, lh) * 0.5),
        transform: `rotate(${turn} ${x + lw / 2} ${y + lh / 2})`, "data-turn": turn }, "A");
    }
    y += lh + lg;
  }
  svg.dataset.orientation = orientation ? orientation.sel : 0;
  box.append(svg);
  const facts = [t("width", { n: width.sel, unit }), t("height", { n: height.sel, unit })];
  if (gap) facts.push(t("gap", { n: gap.sel, unit }));
  if (orientation) facts.push(orientation.value);
  box.append(element("p", "hint", facts.join(" · ")));
  return box;
}

function sheetBox(s) {
  const box = frame(s.caption);
  box.dataset.handle = s.handle;
  const tabs = element("div", "tabs");
  s.pages.forEach((p, i) => {
    const t = element("button", i === s.page ? "tab active" : "tab", p);
    t.onclick = () => { if (i !== s.page) act(s.handle, { kind: "page", index: i }); };
    tabs.append(t);
  });
  const body = element("div", "page");
  if (s.pageTemplate !== -1 && s.pageDialog) {
    body.append(dialogClient(s.pageDialog));
  } else {
    const tree = element("div", "options");
    for (const o of s.options) if (o.visible) tree.append(option(s, o));
    body.append(tree);
    const picture = stockPicture(s.options);
    if (picture) body.append(picture);
  }
  const buttons = element("div", "buttons");
  for (const f of s.buttons) {
    const b = element("button", "sheet-" + f.action, shown(f.text));
    b.disabled = !f.enabled;
    b.onclick = () => act(s.handle, { kind: f.action });
    buttons.append(b);
  }
  box.append(tabs, body, buttons);
  return box;
}

// ---- message boxes and the file picker, over the dialog ----
function showModal(m) {
  const outer = $("#modal"), box = $("#modal-box");
  box.replaceChildren();
  outer.hidden = !m;
  if (!m) return;
  const names = { ok: t("ok"), cancel: t("cancel"), yes: t("yes"), no: t("no"), abort: t("abort"), retry: t("retry"),
    ignore: t("ignore") };
  if (m.kind === "message") {
    box.className = "message " + m.icon;
    box.setAttribute("role", "alertdialog");
    box.setAttribute("aria-label", m.caption);
    box.append(element("div", "caption", m.caption), element("p", "text", m.text));
    const row = element("div", "buttons");
    for (const b of m.buttons) {
      const button = element("button", "answer", names[b] || b);
      button.dataset.answer = b;
      button.onclick = () => answer({ answer: b });
      row.append(button);
    }
    box.append(row);
    row.firstChild.focus();
    return;
  }
  box.className = "file";
  box.setAttribute("role", "dialog");
  box.setAttribute("aria-label", m.title || t("open"));
  box.append(element("div", "caption", m.title || t("open")),
    element("p", "hint", t("files-in", { filter: m.filter, folder: m.folder })));
  const list = element("select");
  list.size = 8;
  list.setAttribute("aria-label", m.filter || t("files"));
  for (const f of m.files) list.append(new Option(f, f));
  if (!m.files.length) box.append(element("p", "", t("no-files")));
  const row = element("div", "buttons");
  const open = element("button", "answer", t("open"));
  open.onclick = () => { if (list.value) answer({ file: list.value }); };
  list.ondblclick = open.onclick;
  const cancel = element("button", "answer", t("cancel"));
  cancel.onclick = () => answer({ file: null });
  row.append(open, cancel);
  box.append(list, row);
}

// What the last step asked for (help on a control, a link), shown until the next step.
let lastNotice = 0;
function showNotices(notices) {
  const area = $("#notices");
  area.replaceChildren();
  for (const n of notices.filter((x) => x.n > lastNotice)) {
    const p = element("p", "notice");
    p.setAttribute("role", "status");
    if (n.kind === "help") {
      p.textContent = n.available ? t("help-at", { topic: n.topic, file: n.file })
        : n.file ? t("no-help-file", { file: n.file }) : t("no-help");
    } else if (/^(https?:|mailto:)/i.test(n.target)) {
      const a = element("a", "", n.target);
      a.href = n.target;
      a.target = "_blank";
      a.rel = "noopener noreferrer";
      p.append(t("link") + " ", a);
    } else {
      p.textContent = t("asked", { target: n.target });
    }
    area.append(p);
  }
  if (notices.length) lastNotice = Math.max(lastNotice, ...notices.map((x) => x.n));
}

// A sheet left alone past its timeout is cancelled on the server: look then, and show it.
let idleTimer = null;
function watchIdle(s) {
  clearTimeout(idleTimer);
  if (s.state !== "open" || !s.timeout) return;
  idleTimer = setTimeout(async () => {
    try {
      const now = await call("GET", `/api/sheets/${sheetId}?peek=1`);
      if (now.state === "ended") {
        render(now);
        say(t("idle", { minutes: Math.round(s.timeout / 60) }), true);
      } else {
        watchIdle(now);
      }
    } catch (e) { say(e.message, true); }
  }, (s.timeout + 2) * 1000);
}

function render(s, keepMessage) {
  state = s;
  watchIdle(s);
  if (s.refused) say(s.refused, true);
  else if (!keepMessage) say("");
  showNotices(s.notices || []);
  const win = $("#window");
  for (const l of document.querySelectorAll("datalist")) l.remove();
  win.replaceChildren();
  if (s.state === "ended") {
    win.hidden = true;
    showModal(null);
    const end = s.end || {};
    $("#ended-text").textContent =
      end.stored === false ? t("not-stored", { error: end.error })
      : end.result === "ok" ? t(sheetKind === "document" ? "saved-doc" : "saved-dev")
      : end.result === "cancelled" ? t("cancelled")
      : t("failed", { error: end.error || t("unknown") });
    $("#ended").hidden = false;
    $("#ended").dataset.result = end.result || "";
    document.body.dataset.state = "ended";
    return;
  }
  document.body.dataset.state = "open";
  win.hidden = false;
  const v = s.view;
  if (v.kind === "dialog") {
    const box = frame(shown(v.dialog.caption));
    box.append(dialogClient(v.dialog));
    win.append(box);
  } else {
    win.append(sheetBox(v.sheet));
  }
  document.body.dataset.serial = s.serial;
  // the keyboard focus where the dialog has it
  const focus = win.querySelector('[data-focus="1"]');
  const target = focus && (focus.matches("input, select, textarea, button") ? focus : focus.querySelector("input, button"));
  if (target && !s.modal) target.focus({ preventScroll: true });
  showModal(s.modal);
}

function topHandle() {
  if (!state || state.state !== "open") return null;
  return state.view.kind === "dialog" ? state.view.dialog.handle : state.view.sheet.handle;
}

// Escape closes what is on top: a message box as its cancelling button would, the file picker
// choosing nothing, else the dialog on top.
document.addEventListener("keydown", (ev) => {
  if (ev.key !== "Escape" || !state || state.state !== "open") return;
  const m = state.modal;
  if (!m) { if (topHandle()) act(topHandle(), { kind: "escape" }); return; }
  if (m.kind === "file") { answer({ file: null }); return; }
  const closing = ["cancel", "no", "abort"].find((b) => m.buttons.includes(b)) || (m.buttons.length === 1 ? m.buttons[0] : null);
  if (closing) answer({ answer: closing });
});

// A closed tab cancels its sheet at once; one that cannot say so is cancelled after the timeout.
window.addEventListener("pagehide", () => {
  if (sheetId && state && state.state === "open") navigator.sendBeacon(`/api/sheets/${sheetId}/cancel`);
});

$("#again").onclick = (ev) => { ev.preventDefault(); location.reload(); };

(async () => {
  const what = t(sheetKind === "document" ? "preferences" : "properties");
  $("#title").textContent = `${what}: ${printer}`;
  document.title = `${what}: ${printer}`;
  try {
    const body = { sheet: sheetKind, lang: query.get("lang") || "en" };
    if (query.get("devmode")) body.devmode = query.get("devmode");
    const s = await call("POST", `/api/printers/${encodeURIComponent(printer)}/sheets`, body);
    sheetId = s.id;
    render(s);
  } catch (e) {
    say(e.message, true);
  }
})();
