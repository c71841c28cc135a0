// The web interface as a person meets it: the printers page (a printer added, opened, shown and
// removed under a name that needs encoding in a URL, errors shown where they happened), the printing
// preferences with the driver's own dialogs, in English and in German, a stock added through the
// stocks dialog, the file picker and message boxes of the memory cards, the printer properties page
// by page, and a stranger without the access token. Each test checks what was stored through the
// command line and that the sheet's session ended, and no page may log a script error. Screenshots
// of every step go to $THERMALUI_ARTIFACTS.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import readline from "node:readline";
import { chromium } from "playwright-core";
import { injectFault } from "./faults.mjs";

const HOST = process.env.THERMALUI_HOST;
const SAMPLES = process.env.THERMALUI_SAMPLES;
const ARTIFACTS = process.env.THERMALUI_ARTIFACTS || path.join(os.tmpdir(), "thermalui-browser-artifacts");
const PRINTER = "LBX203";
const SENSOR = { 100: 0, 101: 1, 102: 2 };  // the advanced set-up's sensor buttons and the SensorType each stores

let work, store, server, base, token, context;
const pageErrors = [];  // script errors and console errors of every page, checked after each test

function thermalui(...args) {
  return execFileSync(HOST, ["--store", store, ...args], { encoding: "utf8" });
}

// The printer's default settings as the command line reads them.
function storedSettings() {
  const file = path.join(work, "default.dm");
  thermalui("devmode", "default", PRINTER, "--out", file);
  return JSON.parse(execFileSync(HOST, ["devmode", "show", file, "--json"], { encoding: "utf8" }));
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, name + ".png"), fullPage: true });
}

// Runs `step` and waits until the page shows the sheet's next state.
async function acted(page, step) {
  const before = await page.evaluate(() => document.body.dataset.serial);
  await step();
  await page.waitForFunction((s) => document.body.dataset.serial !== s || document.body.dataset.state === "ended",
    before);
}

// The page of the sheet shown draws something: the option tree, or the page's dialog with its controls.
async function pageShown(page) {
  return page.evaluate(() => document.querySelectorAll(".dlg .page .option, .dlg .page .client .ctl").length);
}

async function openPreferences(page, lang) {
  await page.goto(`${base}/?token=${token}`);
  await page.selectOption("#lang", lang);
  await page.click(`#printers tr:has-text("${PRINTER}") a[data-sheet=document]`);
  await page.waitForSelector(".dlg");
  assert.ok(await pageShown(page) > 0, "the sheet's first page is blank");
  if (!(await page.$(".options"))) await acted(page, () => page.click(".dlg .tab >> nth=0"));
  await page.waitForSelector('[data-option="120"] input');
}

// Ends with the sheet's OK and checks the session is over on the server too: gone at once.
async function sheetOk(page) {
  await acted(page, () => page.click(".sheet-ok"));
  await page.waitForSelector('#ended[data-result="ok"]');
  // eslint-disable-next-line no-undef
  assert.equal(await page.evaluate(async () => (await fetch("/api/sheets/" + sheetId)).status), 404);
}

before(async () => {
  fs.mkdirSync(ARTIFACTS, { recursive: true });
  work = fs.mkdtempSync(path.join(os.tmpdir(), "thermalui-browser-"));
  const data = path.join(work, "printers");
  fs.mkdirSync(data);
  for (const f of fs.readdirSync(SAMPLES)) {
    const from = path.join(SAMPLES, f);
    if (fs.statSync(from).isFile()) fs.copyFileSync(from, path.join(data, f));
  }
  fs.mkdirSync(path.join(work, "ports"));
  store = path.join(work, "spooler.db");
  thermalui("printer", "add", PRINTER, "--data", path.join(data, PRINTER + ".DAT"));
  server = spawn(HOST, ["--store", store, "serve", "--listen", "127.0.0.1:0", "--allow", data,
    "--port-folder", path.join(work, "ports")],
    { stdio: ["ignore", "pipe", "inherit"] });
  const first = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once("line", resolve);
    server.once("exit", (code) => reject(new Error("thermalui serve exited with " + code)));
  });
  const m = /(http:\/\/[^/]+)\/\?token=([0-9a-f]+)/.exec(first);
  assert.ok(m, first);
  [, base, token] = m;
  context = await chromium.launchPersistentContext(path.join(work, "profile"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width: 1280, height: 900 },
  });
  if (process.env.THERMALUI_FAULT) {
    await injectFault(context, process.env.THERMALUI_FAULT);
    context.setDefaultTimeout(8000);  // a step the fault stops fails sooner
  }
  context.on("page", (page) => {
    page.on("pageerror", (e) => pageErrors.push(`${page.url()}: ${e.message}`));
    page.on("console", (m) => {
      // a refusal the page shows (or a printer's port that failed) is the server's answer, not a
      // fault of the page
      if (m.type() === "error" && !/Failed to load resource: the server responded with a status of (4\d\d|502)/.test(m.text()))
        pageErrors.push(`${page.url()}: ${m.text()}`);
    });
  });
});

afterEach(() => {
  const errors = pageErrors.splice(0);
  assert.deepEqual(errors, [], "the pages logged errors");
});

after(async () => {
  if (context) await context.close();
  if (server) server.kill("SIGTERM");
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const lang of ["en", "de"]) {
  test(`preferences in ${lang}: copies, stock and the advanced set-up's sensor are stored on OK`, async () => {
    const page = await context.newPage();
    const before = storedSettings();
    await openPreferences(page, lang);
    await shot(page, `${lang}-01-preferences`);
    if (lang === "de") assert.match(await page.textContent('[data-option="120"]'), /Kopien/);

    const copies = before.private.Quantity === 3 ? 4 : 3;
    await acted(page, async () => {
      await page.fill('[data-option="120"] input', String(copies));
      await page.press('[data-option="120"] input', "Tab");
    });
    const stocks = await page.$$eval('[data-option="115"] option', (o) => o.map((x) => x.textContent));
    assert.ok(stocks.length > 2, stocks.join(", "));
    const stock = (await page.$eval('[data-option="115"] select', (s) => s.selectedIndex)) === 1 ? 2 : 1;
    await acted(page, () => page.selectOption('[data-option="115"] select', String(stock)));
    // the picture of the stock follows the width and height the sheet shows
    const shownWidth = Number(await page.inputValue('[data-option="104"] input'));
    assert.equal(Number(await page.getAttribute("#stock-picture rect.label", "data-width")), shownWidth);
    await shot(page, `${lang}-02-copies-and-stock`);

    await acted(page, () => page.click('[data-option="111"] button'));
    const dialog = '.client[data-template="218"]';
    await page.waitForSelector(dialog);
    await shot(page, `${lang}-03-advanced`);
    let sensor = null;
    for (const id of [100, 101, 102]) {
      const box = await page.$(`${dialog} [data-id="${id}"] input`);
      if (box && !(await box.isChecked()) && !(await box.isDisabled()) && SENSOR[id] !== before.private.SensorType) {
        sensor = id;
        break;
      }
    }
    assert.ok(sensor, "no other sensor to choose");
    await acted(page, () => page.click(`${dialog} [data-id="${sensor}"] input`));
    assert.ok(await page.isChecked(`${dialog} [data-id="${sensor}"] input`));
    await shot(page, `${lang}-04-sensor`);
    await acted(page, () => page.click(`${dialog} [data-id="1"]`));
    await page.waitForSelector(".options");
    await sheetOk(page);
    await shot(page, `${lang}-05-saved`);

    const after = storedSettings();
    assert.equal(after.private.Quantity, copies);
    assert.equal(after.private.SensorType, SENSOR[sensor]);
    assert.equal(after.public.dmFormName, stocks[stock]);
    await page.close();
  });
}

test("stocks: a stock added in the stocks dialog appears in the stock list", async () => {
  const page = await context.newPage();
  await openPreferences(page, "en");
  const name = "Web 62 x 29";
  await acted(page, () => page.click('[data-option="114"] button'));
  const stocks = '.client[data-template="114"]';
  await page.waitForSelector(stocks);
  await shot(page, "stocks-01-dialog");
  // a row of the stock list is chosen with a click
  const rows = `${stocks} [data-id="105"] .row`;
  const other = (await page.$$eval(rows, (r) => r.findIndex((x) => !x.classList.contains("selected")))) ;
  assert.ok(other >= 0);
  await acted(page, () => page.click(`${rows} >> nth=${other}`));
  assert.ok(await page.$eval(`${rows} >> nth=${other}`, (r) => r.classList.contains("selected")));
  // and with the keyboard: the list takes the focus, the arrows move the choice
  await page.focus(`${stocks} [data-id="105"]`);
  const key = other > 0 ? "ArrowUp" : "ArrowDown", moved = other > 0 ? other - 1 : other + 1;
  await acted(page, () => page.keyboard.press(key));
  assert.ok(await page.$eval(`${rows} >> nth=${moved}`, (r) => r.getAttribute("aria-selected") === "true"));
  await acted(page, () => page.click(`${stocks} [data-id="101"]`));
  const define = '.client[data-template="115"]';
  await page.waitForSelector(define);
  // every field has a name a screen reader can say
  for (const id of [1101, 108, 109])
    assert.ok(await page.getAttribute(`${define} [data-id="${id}"]`, "aria-label"), `field ${id} has no name`);
  // the module's decimal separator is the user's ("," unless the profile says otherwise)
  for (const [id, text] of [[1101, name], [108, "6,20"]]) {
    await acted(page, async () => {
      await page.fill(`${define} [data-id="${id}"]`, text);
      await page.press(`${define} [data-id="${id}"]`, "Tab");
    });
  }
  await page.fill(`${define} [data-id="109"]`, "2,90");
  await shot(page, "stocks-02-defined");
  // straight from the field to OK: the field's text goes first, then the click
  await page.click(`${define} [data-id="1"]`);
  await page.waitForSelector(stocks);
  assert.ok((await page.textContent(`${stocks} [data-id="105"]`)).includes(name));
  await acted(page, () => page.click(`${stocks} [data-id="1"]`));
  await page.waitForSelector('[data-option="115"] select');
  const listed = await page.$$eval('[data-option="115"] option', (o) => o.map((x) => x.textContent));
  assert.ok(listed.includes(name), listed.join(", "));
  await shot(page, "stocks-03-listed");
  await sheetOk(page);
  // the papers file beside the printer's data holds the stock, in tenths of a millimetre
  const papers = fs.readFileSync(path.join(work, "printers", PRINTER + ".PPR"), "latin1");
  const section = papers.slice(papers.indexOf("Name=" + name)).split(/\r?\n\r?\n/)[0];
  assert.match(section, /^Width=620$/m, section);
  assert.match(section, /^Height=290$/m, section);
  await page.close();
});

function printerList() {
  return thermalui("printer", "list").trim().split("\n");
}

test("a printer whose name needs encoding is added, shown, set up page by page and removed", async () => {
  const page = await context.newPage();
  await page.goto(`${base}/?token=${token}`);
  const name = "Shop 100% a/b ü";
  const data = await page.$eval("#add select[name=data]", (s, f) => [...s.options].find((o) => o.value.endsWith(f)).value,
    "/" + PRINTER + ".DAT");
  // the picker names each database's model first
  assert.match(await page.$eval(`#add select[name=data] option[value="${data}"]`, (o) => o.textContent), /^LBX203 — LBX203\.DAT/);
  await page.fill("#add input[name=name]", name);
  await page.selectOption("#add select[name=data]", data);
  await page.click("#add button[type=submit]");
  const row = `#printers tr:has(a:text-is("${name}"))`;
  await page.waitForSelector(row);
  assert.ok(printerList().includes(name));
  await shot(page, "printers-01-added");

  // the same name again is refused, and said beside the form; the next success clears it
  await page.fill("#add input[name=name]", name);
  await page.selectOption("#add select[name=data]", data);
  await page.click("#add button[type=submit]");
  await page.waitForSelector("#add-error:not(:empty)");
  assert.match(await page.textContent("#add-error"), /Shop 100% a\/b ü/);
  await shot(page, "printers-02-refused");
  // a printer of a family with a test print of its own, on a file port
  const port = path.join(work, "ports", "second.prn");
  await page.fill("#add input[name=name]", "Second");
  await page.selectOption("#add select[name=data]", data.replace(/LBX203\.DAT$/, "SGW203.DAT"));
  await page.fill("#add input[name=port]", "file:" + port);
  await page.click("#add button[type=submit]");
  const second = `#printers tr:has(a:text-is("Second"))`;
  await page.waitForSelector(second);
  assert.equal(await page.textContent("#add-error"), "");
  // its test print from the row, the answer said there
  await page.click(`${second} button[data-command=test]`);
  await page.waitForSelector(`${second} .done`);
  assert.match(await page.textContent(`${second} .done`), /test print/);
  assert.ok(fs.statSync(port).size > 0, "nothing reached the port");
  // a family without one: the test print command of its printer database, as a job on its port
  // (this printer has none: the row says why it failed)
  assert.deepEqual(await page.$$eval(`${row} button.command`, (b) => b.map((x) => x.dataset.command)), ["test"]);
  await page.click(`${row} button[data-command=test]`);
  await page.waitForSelector(`${row} .error:not(:empty)`);
  assert.match(await page.textContent(`${row} .error`), /port cannot be opened/);

  // its details: the capabilities and the job check
  await page.click(`${row} a >> nth=0`);
  await page.waitForSelector("#details:not([hidden]) #caps tbody tr");
  assert.equal(await page.textContent("#details-title"), name);
  // as a person reads them: resolutions in dpi, sizes in millimetres and inches
  assert.match(await page.textContent('#caps tr[data-capability="enumresolutions"]'), /203 dpi/);
  assert.match(await page.textContent('#caps tr[data-capability="minextent"]'), /\d+\.\d mm \(\d+\.\d\d × \d+\.\d\d in\)/);

  // its printer properties, every page drawn, stored on OK
  await page.click(`${row} a[data-sheet=device]`);
  await page.waitForSelector(".dlg");
  assert.match(await page.textContent("#title"), /Shop 100% a\/b ü/);
  const tabs = await page.$$eval(".dlg .tab", (t) => t.length);
  assert.ok(tabs >= 2, "the printer properties have " + tabs + " pages");
  for (let i = 0; i < tabs; ++i) {
    if (!(await page.$(`.dlg .tab.active >> nth=0`)) || (await page.$$eval(".dlg .tab", (t, n) => !t[n].classList.contains("active"), i)))
      await acted(page, () => page.click(`.dlg .tab >> nth=${i}`));
    assert.ok(await pageShown(page) > 0, `page ${i} of the printer properties is blank`);
    await shot(page, `device-0${i + 1}-page`);
  }
  await sheetOk(page);

  // removed after a confirmation; the other printers stay
  await page.goto(`${base}/`);
  await page.waitForSelector(row);
  page.once("dialog", (d) => d.dismiss());
  await page.click(`${row} button.remove`);
  await page.waitForTimeout(200);
  assert.ok(printerList().includes(name), "removed without asking");
  page.once("dialog", (d) => d.accept());
  await page.click(`${row} button.remove`);
  await page.waitForSelector(row, { state: "detached" });
  assert.deepEqual(printerList().sort(), [PRINTER, "Second"].sort());
  thermalui("printer", "remove", "Second");
  await page.close();
});

test("memory cards: the file picker offers the printer's folder and message boxes are answered in the page", async () => {
  const page = await context.newPage();
  await openPreferences(page, "en");
  await acted(page, () => page.click('[data-option="110"] button'));
  const memory = '.client[data-template="107"]';
  await page.waitForSelector(memory);
  await acted(page, () => page.click(`${memory} [data-id="200"]`));
  await shot(page, "cards-01-dialog");
  const install = await page.evaluate(() => document.querySelector(".client").dataset.handle);
  await acted(page, () => page.click(`.client[data-handle="${install}"] [data-id="107"]`));
  await page.waitForSelector("#modal-box.file select option");
  const offered = await page.$$eval("#modal-box.file select option", (o) => o.map((x) => x.value));
  assert.ok(offered.includes("RETAIL.MMF"), offered.join(", "));
  assert.ok(offered.every((f) => /\.MMF$/i.test(f)), offered.join(", "));
  await shot(page, "cards-02-picker");
  await page.selectOption("#modal-box.file select", "RETAIL.MMF");
  await acted(page, () => page.click("#modal-box.file button.answer >> nth=0"));
  // the card is installed already: the organiser asks before it copies it over itself
  await page.waitForSelector("#modal-box.message");
  assert.ok((await page.textContent("#modal-box .text")).length > 0);
  await shot(page, "cards-03-message");
  // Escape closes it, as its cancelling button
  while (await page.$("#modal:not([hidden]) #modal-box.message")) await acted(page, () => page.keyboard.press("Escape"));
  assert.ok(await page.isHidden("#modal"));
  assert.ok(await page.$(".client"), "the dialog is shown again");
  // help asked for a control is answered in the page, and says when there is none
  await acted(page, () => page.click(".client [data-id=\"105\"]", { button: "right" }));
  assert.match(await page.textContent("#notices"), /No help for this control/);
  // cancel every dialog and the sheet: nothing is stored, nothing is left open
  while (await page.$(".client:not(.page .client)")) await acted(page, () => page.keyboard.press("Escape"));
  await acted(page, () => page.click(".sheet-cancel"));
  await page.waitForSelector('#ended[data-result="cancelled"]');
  await page.close();
});

// The page's own texts (its title, a column, a link, a button) and, on the sheet, the page's hint,
// the settings' names (the module's texts) and how it ended.
const pageTexts = (page) => page.evaluate(() => [document.title, $("h1").textContent, $("#printers th:nth-child(3)").textContent,
  $("a[data-sheet=device]").textContent, $("button.remove").textContent, $("#add button").textContent]);
const sheetTexts = (page) => page.evaluate(() => ({ own: [document.title, $(".hint").textContent],
  settings: [...document.querySelectorAll(".dlg .page .ctl")].map((c) => c.textContent.trim()).filter((x) => x) }));

test("every language: the printers page and the printer properties, kept as screenshots", async () => {
  const page = await context.newPage();
  await page.goto(`${base}/?token=${token}`);
  const languages = await page.$$eval("#lang option", (o) => o.map((x) => x.value));
  assert.equal(languages.length, 11, languages.join(", "));
  assert.equal(languages[0], "en");
  let english = null;
  for (const lang of languages) {
    await page.goto(`${base}/`);
    await page.selectOption("#lang", lang);
    await page.waitForFunction((l) => document.body.dataset.lang === l, lang);
    await page.waitForSelector(`#printers tr:has-text("${PRINTER}")`);
    await shot(page, `lang-${lang}-printers`);
    const own = { page: await pageTexts(page) };
    assert.equal(await page.evaluate(() => document.documentElement.lang), lang);
    await page.click(`#printers tr:has-text("${PRINTER}") a[data-sheet=device]`);
    await page.waitForSelector(".dlg .page .ctl, .dlg .page .option");
    assert.ok(await pageShown(page) > 0, `the printer properties in ${lang} are blank`);
    await page.waitForLoadState("networkidle");  // the drawing of the page's pictures
    await shot(page, `lang-${lang}-properties`);
    await acted(page, () => page.click(".dlg .tab >> nth=0"));  // the Device page: the driver's own texts
    await shot(page, `lang-${lang}-device`);
    own.sheet = await sheetTexts(page);
    await acted(page, () => page.click(".sheet-cancel"));
    await page.waitForSelector('#ended[data-result="cancelled"]');
    own.ended = await page.textContent("#ended-text");
    if (lang === "en") {
      english = own;
      continue;
    }
    // nothing of the page is left in English, and the driver's settings speak the language (a
    // set may leave a text or two to English)
    for (const [text, i] of [...own.page, ...own.sheet.own, own.ended].map((x, n) => [x, n]))
      assert.notEqual(text, [...english.page, ...english.sheet.own, english.ended][i], `${lang}: "${text}" is English`);
    const translated = own.sheet.settings.filter((text, i) => text !== english.sheet.settings[i]).length;
    assert.ok(translated > own.sheet.settings.length / 2, `${lang}: the settings are English: ${own.sheet.settings}`);
  }
  await page.close();
});

// Adds a stock through the stocks dialog of an open preferences sheet and closes the dialog.
async function addStock(page, name, width) {
  await acted(page, () => page.click('[data-option="114"] button'));
  const stocks = '.client[data-template="114"]', define = '.client[data-template="115"]';
  await page.waitForSelector(stocks);
  await acted(page, () => page.click(`${stocks} [data-id="101"]`));
  await page.waitForSelector(define);
  for (const [id, text] of [[1101, name], [108, width], [109, "2,00"]]) {
    await acted(page, async () => {
      await page.fill(`${define} [data-id="${id}"]`, text);
      await page.press(`${define} [data-id="${id}"]`, "Tab");
    });
  }
  await acted(page, () => page.click(`${define} [data-id="1"]`));
  await page.waitForSelector(stocks);
  await acted(page, () => page.click(`${stocks} [data-id="1"]`));
  await page.waitForSelector('[data-option="115"] select');
}

async function setCopies(page, copies) {
  await acted(page, async () => {
    await page.fill('[data-option="120"] input', String(copies));
    await page.press('[data-option="120"] input', "Tab");
  });
}

// Two people on the same printer: the sheet opened first and stored last is refused with the
// reason, and what the other stored stays whole (their copies, their stock in the papers file).
test("two sheets: the later save over the other's work is refused and says so", async () => {
  const before = storedSettings();
  const first = await context.newPage(), second = await context.newPage();
  await openPreferences(first, "en");
  await openPreferences(second, "en");
  const theirs = before.private.Quantity + 2, mine = before.private.Quantity + 3;
  await setCopies(first, mine);
  await addStock(first, "First 50 x 20", "5,00");
  await setCopies(second, theirs);
  await addStock(second, "Second 60 x 20", "6,00");
  await sheetOk(second);
  assert.match(await second.textContent("#ended-text"), /^Saved/);

  // the first one's OK: the module says the papers file changed meanwhile, then the sheet ends unsaved
  await acted(first, () => first.click(".sheet-ok"));
  await first.waitForSelector("#modal-box.message");
  assert.match(await first.textContent("#modal-box .text"), /Someone else changed .*LBX203\.PPR after it was read here/);
  await shot(first, "two-sheets-01-refused-file");
  await acted(first, () => first.click('#modal-box [data-answer="ok"]'));
  await first.waitForSelector('#ended[data-result="ok"]');
  const ended = await first.textContent("#ended-text");
  assert.match(ended, /^Not stored: .*LBX203\.PPR: not stored, because someone else changed this file/);
  assert.match(ended, /the printing preferences were not stored, because someone else changed/);
  // eslint-disable-next-line no-undef
  const end = await first.evaluate(() => state.end);
  assert.equal(end.stored, false);
  assert.equal(end.changedMeanwhile, true);
  await shot(first, "two-sheets-02-not-saved");

  assert.equal(storedSettings().private.Quantity, theirs);
  const papers = fs.readFileSync(path.join(work, "printers", PRINTER + ".PPR"), "latin1");
  assert.ok(papers.includes("Name=Second 60 x 20"), papers);
  assert.ok(!papers.includes("First 50 x 20"), papers);
  await first.close();
  await second.close();
});

test("closing the tab cancels its sheet, storing nothing", async () => {
  const before = storedSettings();
  const page = await context.newPage();
  await openPreferences(page, "en");
  await acted(page, async () => {
    await page.fill('[data-option="120"] input', String(before.private.Quantity + 1));
    await page.press('[data-option="120"] input', "Tab");
  });
  // eslint-disable-next-line no-undef
  const id = await page.evaluate(() => sheetId);
  await page.close({ runBeforeUnload: true });
  const look = await context.newPage();
  await look.goto(`${base}/?token=${token}`);
  // cancelled by the closing tab's last word, and gone with it
  let status = 0;
  for (let i = 0; i < 50 && status !== 404; ++i) {
    status = await look.evaluate(async (sheet) => (await fetch(`/api/sheets/${sheet}?peek=1`)).status, id);
    if (status !== 404) await look.waitForTimeout(100);
  }
  assert.equal(status, 404);
  assert.deepEqual(storedSettings(), before);
  await look.close();
});

test("a request without the token is refused and shows nothing", async () => {
  const stranger = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await stranger.newPage();
    for (const where of ["/", "/sheet.html?printer=" + PRINTER, "/api/printers"]) {
      const r = await page.goto(base + where);
      assert.equal(r.status(), 403, where);
      assert.ok(!(await page.content()).includes(PRINTER + "</"), where);
    }
    const opened = await page.evaluate(async (p) =>
      (await fetch(`/api/printers/${p}/sheets`, { method: "POST", body: "{}" })).status, PRINTER);
    assert.equal(opened, 403);
    await shot(page, "refused");
  } finally {
    await stranger.close();
  }
});
