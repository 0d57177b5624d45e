// Helpers for tests of open documents in the real window: waiting on page state, opening through the
// answered file dialog, selecting text with the pointer, and the dialog and toast texts.
import fs from "node:fs";
import path from "node:path";
import { decodePng } from "./png.mjs";
import { FIRST_BASELINE, FONT_SIZE, LINE_STEP, LINE_X, PAGE } from "./text_pdf.mjs";

export const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");

// Writes a screenshot of the window to the screenshot folder and answers it decoded.
export async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  return decodePng(png);
}

// Waits until `expression` (page JavaScript) is truthy and answers its value; fails after `ms`. The
// page's policy forbids evaluating strings inside it, so the condition is asked from here.
export async function waitFor(app, expression, ms = 30000, what = expression) {
  const started = Date.now();
  for (;;) {
    let value = null;
    try {
      value = await app.execute(`try { return (${expression}); } catch (e) { return null; }`);
    } catch (failure) {
      // A script that fails, or whose answer WebKitWebDriver could not read back while the page was
      // busy, is asked again.
      if (!/javascript error|Could not parse script result/.test(String(failure))) throw failure;
    }
    if (value) return value;
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The workspace's effects (listeners, the test view of the documents) run after its first paint.
export function workspaceReady(app) {
  return waitFor(app, `typeof window.__tvDocuments === "function"`, 30000, "the workspace's listeners");
}

export async function documents(app) {
  await workspaceReady(app);
  return app.execute("return window.__tvDocuments()");
}

// The active document view's first drawn page (the page element exists once the viewer laid it out;
// its picture once the render layer's image loaded).
export function waitForPage(app, documentId = null, pageIndex = 0) {
  // Without an id: the document the window shows.
  const id = documentId ? JSON.stringify(documentId) : `(window.__tvDocuments && window.__tvDocuments().view.id)`;
  return waitFor(
    app,
    `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="' + ${id} + '"][data-page-index="${pageIndex}"]');
      const img = p && p.querySelector('img');
      return p && p.offsetParent !== null && img && img.complete && img.naturalWidth > 0 ? p.dataset.tvDocumentId : null; })()`,
    60000,
    `page ${pageIndex} drawn`,
  );
}

// Answers the next file dialogs with `answers` (each a list of paths, a path or null).
export function answerDialogs(app, answers) {
  fs.writeFileSync(path.join(app.testDir, "dialogs.json"), JSON.stringify(answers));
}

export async function openThroughDialog(app, paths) {
  answerDialogs(app, [paths]);
  const before = (await documents(app)).docs.length;
  await (await app.findElement('[data-testid="open-button"]')).click();
  await waitFor(app, `window.__tvDocuments().docs.length >= ${before + paths.length} || document.querySelector(".tv-toast-error")`);
}

export async function clickDialogButton(app, label) {
  await waitFor(app, `[...document.querySelectorAll(".tv-dialog button")].some((b) => b.textContent === ${JSON.stringify(label)})`, 10000, `dialog button ${label}`);
  const buttons = await app.findElements(".tv-dialog button");
  for (const button of buttons) {
    if ((await button.text()) === label) return button.click();
  }
  throw new Error(`no dialog button ${label}`);
}

export function dialogTitle(app) {
  return waitFor(app, `document.querySelector(".tv-dialog h2") && document.querySelector(".tv-dialog h2").textContent`, 10000, "a dialog");
}

export async function dismissToasts(app) {
  await app.execute(`document.querySelectorAll(".tv-toast button").forEach((b) => b.click())`);
  await waitFor(app, `!document.querySelector(".tv-toast")`, 10000, "no toasts");
}

export function toastTexts(app) {
  return app.execute(`return [...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent)`);
}

export async function waitForToast(app, pattern) {
  const source = pattern.source.replace(/\\/g, "\\\\").replace(/"/g, '\\"');
  return waitFor(app, `[...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent).find((t) => new RegExp("${source}").test(t))`, 60000, `toast ${pattern}`);
}

// A page's box in viewport pixels ({x, y, w, h}) once the view has settled: the same at three of the
// page's rendering updates in a row, over at least 300 ms. The viewer refits an automatic zoom 150 ms
// after the view was resized (a bar or panel appearing), and it hears of a resize only at a rendering
// update; under load those come seldom, so a page can look the same twice in a row and still be about
// to move. `where` (page JavaScript over the box `r`) must hold as well; fails after `ms`.
export async function settledPageBox(app, documentId, pageIndex, { where = "true", ms = 10000, what = `page ${pageIndex} in view and settled` } = {}) {
  const box = await app.executeAsync(`const done = arguments[arguments.length - 1];
    const started = performance.now();
    let key = null, since = 0, updates = 0;
    const tick = () => {
      const p = document.querySelector('.tv-page[data-tv-document-id="${documentId}"][data-page-index="${pageIndex}"]');
      const r = p && p.getBoundingClientRect();
      const now = performance.now();
      const k = r && (${where}) ? [r.left, r.top, r.width, r.height].join(",") : null;
      if (k !== key) { key = k; since = now; updates = 0; } else updates++;
      if (k !== null && updates >= 3 && now - since >= 300) return done({ x: r.left, y: r.top, w: r.width, h: r.height });
      if (now - started > ${ms}) return done(null);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);`);
  if (!box) throw new Error(`timed out waiting for ${what}`);
  return box;
}

// Drags the pointer over line `line` of a page written by text_pdf.mjs, `chars` characters long.
export async function selectLine(app, documentId, pageIndex, line, chars) {
  const inView = "r.top >= 0 && r.top < innerHeight - 200";
  const pageBox = `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="${documentId}"][data-page-index="${pageIndex}"]');
      const r = p.getBoundingClientRect(); return ${inView} ? { x: r.left, y: r.top, w: r.width } : null; })()`;
  const mouse = (actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  const point = (x, yy) => ({ type: "pointerMove", duration: 50, origin: "viewport", x: Math.round(x), y: Math.round(yy) });
  // The viewer reads a page's text geometry when the pointer first comes over it: wait until the
  // pointer shows the text cursor, as a person would see it, before pressing. Aimed only once the page
  // has settled (picking a tool grows the annotation bar, and the zoom refits to the smaller view).
  const page = `document.querySelector('.tv-page[data-tv-document-id="${documentId}"][data-page-index="${pageIndex}"] > div')`;
  for (let attempt = 0; ; attempt++) {
    const box = await settledPageBox(app, documentId, pageIndex, { where: inView, what: `page ${pageIndex} in view` });
    const scale = box.w / PAGE.width;
    const y = box.y + (PAGE.height - (FIRST_BASELINE - LINE_STEP * line) - FONT_SIZE * 0.3) * scale;
    const x0 = box.x + (LINE_X + 2) * scale;
    const x1 = box.x + (LINE_X + chars * FONT_SIZE * 0.5) * scale;
    await mouse([point(x0 + (attempt % 2), y)]);
    const cursor = await app.execute(`return ${page}.style.cursor`);
    const now = await app.execute(`return ${pageBox}`);
    if (cursor === "text" && now && now.x === box.x && now.y === box.y && now.w === box.w) {
      await mouse([{ type: "pointerDown", button: 0 }, point((x0 + x1) / 2, y), point(x1, y), { type: "pointerUp", button: 0 }]);
      await app.releaseActions();
      return;
    }
    if (attempt > 100) throw new Error(`no text under the pointer at page ${pageIndex} line ${line}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Marks the first `chars` characters of line `line` of page 1 through the selection menu and waits
// until the document holds one more annotation and is dirty.
export async function markFirstLine(app, id, kind = "highlight", chars = 8, line = 0) {
  const before = await app.execute(`return window.__tvAnnotations("${id}").length`);
  await selectLine(app, id, 0, line, chars);
  const menu = await app.findElement(`[data-testid="markup-${kind}"]`);
  await menu.click();
  await waitFor(
    app,
    `window.__tvDocuments().docs.find((d) => d.id === "${id}").dirty && window.__tvAnnotations("${id}").length > ${before}`,
    15000,
    "the document to become dirty",
  );
}

export function ctrlKey(app, key, { shift = false } = {}) {
  const down = [{ type: "keyDown", value: "\uE009" }];
  if (shift) down.push({ type: "keyDown", value: "\uE008" });
  const up = [{ type: "keyUp", value: key }];
  if (shift) up.push({ type: "keyUp", value: "\uE008" });
  up.push({ type: "keyUp", value: "\uE009" });
  return app.performActions([{ type: "key", id: "keyboard", actions: [...down, { type: "keyDown", value: key }, ...up] }]);
}

// Holds back in the page the answers of the command `name`, as a slow back end would: the command
// runs, but the front end hears of it only at releaseAnswers. heldAnswers waits for `count` of them.
export function holdAnswers(app, name) {
  return app.execute(`const name = arguments[0];
    window.__tvHeld = window.__tvHeld || {};
    window.__tvHeld[name] = [];
    const fetch0 = window.fetch;
    window.fetch = (url, init) => {
      const answer = fetch0(url, init);
      if (!String(url).endsWith("/ipc/" + name)) return answer;
      return answer.then((response) => new Promise((resolve) => window.__tvHeld[name].push(() => resolve(response))));
    };`, name);
}

export function heldAnswers(app, name, count = 1) {
  return waitFor(app, `window.__tvHeld[${JSON.stringify(name)}].length >= ${count}`, 60000, `${count} answers of ${name} held`);
}

export function releaseAnswers(app, name) {
  return app.execute(`window.__tvHeld[arguments[0]].splice(0).forEach((release) => release())`, name);
}

// Calls a command from inside the page through its own route.
export function invoke(app, command, args = {}) {
  return app.executeAsync(`const [command, args, done] = arguments;
    window.__tvTest.invoker.call(command, args).then((v) => done({ v }), (e) => done({ error: String(e && e.message || e), code: e && e.code }));`, command, args);
}

// Waits until the window main is gone (the page destroyed it); true when it went.
export async function waitForWindowClosed(app, ms = 10000) {
  const started = Date.now();
  for (;;) {
    const handles = await app.windowHandles().catch(() => []);
    if (!handles.includes(app.mainHandle)) return true;
    if (Date.now() - started > ms) return false;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
