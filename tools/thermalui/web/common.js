"use strict";
// Shared by the pages: the page's texts in its language, the JSON interface of the same server
// and the status line.
const $ = (s) => document.querySelector(s);

// The page's language: a sheet's from its link, the printers page's as last chosen there.
let LANG = "en";
function useLanguage(code) {
  LANG = Object.prototype.hasOwnProperty.call(TEXTS, code) ? code : "en";
  document.documentElement.lang = LANG;
  document.title = t(document.documentElement.dataset.title);
  for (const e of document.querySelectorAll("[data-t]")) e.textContent = t(e.dataset.t);
  for (const e of document.querySelectorAll("[data-t-placeholder]")) e.placeholder = t(e.dataset.tPlaceholder);
}
// A text of the page in its language (English where the language lacks it), {word}s filled in.
function t(key, values) {
  const text = TEXTS[LANG][key] ?? TEXTS.en[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (hole, word) => (values && word in values ? String(values[word]) : hole));
}
useLanguage(new URLSearchParams(location.search).get("lang") || localStorage.getItem("thermalui-lang") || "en");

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

function element(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// Runs `step` with `control` disabled and the page marked busy: a second click meanwhile does nothing.
async function busy(control, step) {
  if (control.disabled) return;
  control.disabled = true;
  document.body.setAttribute("aria-busy", "true");
  try { await step(); } finally {
    control.disabled = false;
    document.body.removeAttribute("aria-busy");
  }
}
