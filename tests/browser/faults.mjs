// Faults the browser tests must notice: each changes the script the server serves (intercepted in
// the browser, the server untouched). `faults.sh` runs the suite once per fault; a fault whose
// text is no longer in the script stops the run, so the list cannot go stale unnoticed.
export const FAULTS = {
  "remove-does-nothing": [
    ["/app.js", 'await call("DELETE", "/api/printers/" + encodeURIComponent(p.name));', "await Promise.resolve();"]],
  "pages-render-blank": [
    ["/sheet.js", "if (s.pageTemplate !== -1 && s.pageDialog) {\n    body.append(dialogClient(s.pageDialog));",
      "if (s.pageTemplate !== -1 && s.pageDialog) {"]],
  "message-boxes-never-appear": [
    ["/sheet.js", 'if (m.kind === "message") {', 'if (m.kind === "message") { outer.hidden = true; return;']],
  "errors-never-show": [
    ["/app.js", "failed.textContent = e.message;", 'failed.textContent = "";'],
    ["/common.js", "m.textContent = text;", 'm.textContent = "";']],
  "add-posts-elsewhere": [
    ["/app.js", 'await call("POST", "/api/printers", {', 'await call("POST", "/api/printer", {']],
  "list-rows-dead": [
    ["/sheet.js", 'row.onclick = () => { if (c.enabled) send({ kind: "select", index: i }); };', "row.onclick = () => {};"]],
  "file-picker-open-does-nothing": [
    ["/sheet.js", "open.onclick = () => { if (list.value) answer({ file: list.value }); };", "open.onclick = () => {};"]],
  "ok-sends-cancel": [
    ["/sheet.js", "b.onclick = () => act(s.handle, { kind: f.action });",
      'b.onclick = () => act(s.handle, { kind: f.action === "ok" ? "cancel" : f.action });']],
};

// Serves the scripts of `context` with `name`'s changes made.
export async function injectFault(context, name) {
  const changes = FAULTS[name];
  if (!changes) throw new Error(`no fault "${name}"; known: ${Object.keys(FAULTS).join(", ")}`);
  for (const file of new Set(changes.map((c) => c[0]))) {
    await context.route((url) => url.pathname === file, async (route) => {
      const response = await route.fetch();
      let text = await response.text();
      for (const [f, from, to] of changes) {
        if (f !== file) continue;
        if (!text.includes(from)) throw new Error(`fault ${name}: ${file} no longer holds ${JSON.stringify(from)}`);
        text = text.replace(from, to);
      }
      await route.fulfill({ response, body: text });
    });
  }
}
