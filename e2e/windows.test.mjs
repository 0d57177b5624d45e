// Documents handed between real windows through IPC: a new window beside the sender, the window under
// the real pointer, and where a second launch's documents go afterwards. The receiving page takes and
// confirms the document itself; the test watches what it shows. Then with the front end: a document
// moved through the tab menu and back by pulling its tab out, and an edit made during a move.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";
import { binary, ipc, launch, tempDir } from "./lib/app.mjs";
import { markFirstLine, openThroughDialog, toastTexts, waitFor, waitForPage } from "./lib/documents.mjs";
import { decodePng, distinctColours } from "./lib/png.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";
import {
  countEvents, eventCounts, handoffAnswer, movePointer, startHandoff, switchToNewWindow, takeHandoff,
  waitForCounts, closeCurrentWindow,
} from "./lib/windows.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");

// The documents of the current page once `condition` (page JavaScript over `docs`) holds.
function waitForDocs(app, condition, what) {
  return waitFor(app, `(() => { const docs = window.__tvDocuments().docs; return (${condition}) ? docs : null; })()`, 30000, what);
}

describe("documents handed between windows", () => {
  let app;
  let receiver;  // {handle, label} of the window opened beside "main"
  const env = { TAVLENDO_TEST_SINGLE_INSTANCE: "1" };

  before(async () => {
    app = await launch({ env });
  });
  after(async () => {
    await app?.stop();
  });

  function secondLaunch(documents) {
    const result = spawnSync(binary, documents, {
      env: { ...process.env, ...env, LOCALAPPDATA: app.home, NO_AT_BRIDGE: "1" },
      timeout: 20000,
    });
    assert.equal(result.status, 0, String(result.stderr));
  }

  test("\"side\" opens a new window beside the sender and answers after its confirmation", async () => {
    await app.setWindowRect({ x: 100, y: 80, width: 1200, height: 800 });
    await countEvents(app, ["open-files"]);
    assert.equal((await ipc(app, "other_window_count")).json, 0);
    const sha = await startHandoff(app, { place: "side", id: "3f2b8c1e-0d4a-4c6e-9b7f-1a2b3c4d5e6f" });

    receiver = await switchToNewWindow(app, [app.mainHandle]);
    assert.match(receiver.label, /^w-[0-9a-f]{12}$/);
    await countEvents(app, ["open-files", "tv-handoff"]);
    const rect = await app.windowRect();
    assert.deepEqual([rect.x, rect.y, rect.width, rect.height], [140, 120, 1200, 800]);

    assert.ok(sha);
    // The new page takes the document at start, opens it as a clean tab without a path and confirms.
    const [doc] = await waitForDocs(app, `docs.length === 1 && docs[0].pageCount === 1`, "the document opened in the new window");
    assert.deepEqual([doc.name, doc.path, doc.dirty], ["a.pdf", null, false]);
    assert.equal(await takeHandoff(app), null, "taken once");
    assert.equal((await ipc(app, "other_window_count")).json, 1);
    assert.equal((await eventCounts(app))["tv-handoff"], 0, "a new window gets no event");

    const shot = path.join(app.testDir, "handoff-side.png");
    const png = await app.screenshot();
    fs.writeFileSync(shot, png);
    assert.ok(distinctColours(decodePng(png)) >= 3, "the new window shows the front end");

    // The receiving window was focused last: a second launch's documents go there.
    secondLaunch(["/abs/launched.pdf"]);
    await waitForCounts(app, (c) => c["open-files"] === 1, "open-files in the receiving window");
    // The receiving window's page takes the list and says the file does not exist.
    let toasts = [];
    for (let i = 0; i < 200 && !toasts.some((t) => t.includes("/abs/launched.pdf")); i++) {
      await new Promise((r) => setTimeout(r, 50));
      toasts = await app.execute(`return [...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent)`);
    }
    assert.ok(toasts.some((t) => t.includes("/abs/launched.pdf")), JSON.stringify(toasts));

    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.equal(answer.status, 200, JSON.stringify(answer));
    assert.deepEqual(answer.json, { label: receiver.label, merged: false });
    assert.equal((await eventCounts(app))["open-files"], 0, "not sent to the window main");
    assert.deepEqual((await ipc(app, "startup_files")).json, [], "taken by the receiving window");
  });

  test("\"cursor\" hands the document into the window under the real pointer", async () => {
    assert.ok(receiver, "needs the window of the first test");
    await app.setWindowRect({ x: 0, y: 0, width: 1024, height: 700 });
    await app.switchToWindow(receiver.handle);
    await app.setWindowRect({ x: 880, y: 480, width: 1024, height: 700 });
    movePointer(1500, 1000);
    await app.switchToWindow(app.mainHandle);
    assert.ok(await startHandoff(app, { place: "cursor", id: "cursor-1", meta: { name: "b.pdf", dirty: true } }));

    await app.switchToWindow(receiver.handle);
    await waitForCounts(app, (c) => c["tv-handoff"] === 1, "tv-handoff in the window under the pointer");
    const docs = await waitForDocs(app, `docs.length === 2 && docs[1].pageCount === 1`, "the second document in the receiving window");
    assert.deepEqual([docs[1].name, docs[1].dirty], ["b.pdf", true]);

    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.deepEqual(answer.json, { label: receiver.label, merged: true });
    assert.equal((await ipc(app, "other_window_count")).json, 1, "no window was opened");
  });

  test("a document for a window that closes before confirming ends the sender's call at once", async () => {
    assert.ok(receiver, "needs the window of the first test");
    // The receiving page opens the document but its confirmation is held back; then the window goes.
    await app.switchToWindow(receiver.handle);
    await app.execute(`window.__held = 0;
      const fetch0 = window.fetch;
      window.fetch = (url, init) => String(url).endsWith("/ipc/finish_handoff") ? (window.__held++, new Promise(() => {})) : fetch0(url, init);`);
    await app.switchToWindow(app.mainHandle);
    assert.ok(await startHandoff(app, { place: "cursor", id: "closing" }));
    await app.switchToWindow(receiver.handle);
    await waitFor(app, "window.__held === 1", 30000, "the receiving page to confirm");
    await closeCurrentWindow(app);
    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.equal(answer.status, 400);
    assert.equal(answer.json.messageKey, "windows.error.closed", JSON.stringify(answer));
    assert.ok(answer.ms < 20000, `ended at once (${answer.ms} ms)`);
    assert.ok(!(await app.windowHandles()).includes(receiver.handle));
  });

  test("once the receiving window is closed, a second launch goes to the window main", async () => {
    assert.ok(receiver, "needs the window of the first test");
    if ((await app.windowHandles()).includes(receiver.handle)) {
      await app.switchToWindow(receiver.handle);
      await closeCurrentWindow(app);
    }
    for (let i = 0; i < 100 && (await app.windowHandles()).includes(receiver.handle); i++) {
      await new Promise((r) => setTimeout(r, 50));
    }
    await app.switchToWindow(app.mainHandle);
    assert.equal((await ipc(app, "other_window_count")).json, 0);
    secondLaunch(["/abs/again.pdf"]);
    await waitForCounts(app, (c) => c["open-files"] === 1, "open-files in the window main");
  });
});

describe("moving documents between windows with the front end", () => {
  let app;
  let file;
  const EN = { LANGUAGE: "en_US" };

  // Each test has its own program: once a second window has been open, WebDriver's text selection by
  // pointer no longer reaches the first window's page.
  beforeEach(async () => {
    const home = tempDir("move");
    file = writeTextPdf(path.join(home, "report.pdf"), [["Hello Tavlendo", "alpha beta", "gamma delta"]]);
    app = await launch({ home, env: EN });
    await app.setWindowRect({ x: 0, y: 0, width: 1024, height: 700 });
  });
  afterEach(async () => {
    await app?.stop();
  });

  async function screenshot(name) {
    fs.mkdirSync(screenshotDir, { recursive: true });
    const png = await app.screenshot();
    fs.writeFileSync(path.join(screenshotDir, name), png);
    return decodePng(png);
  }

  const mouse = (actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);

  async function openTabMenu() {
    const tab = await app.findElement('[data-testid="doc-tab"]');
    await mouse([{ type: "pointerMove", origin: tab.toJSON(), x: 0, y: 0 }, { type: "pointerDown", button: 2 }, { type: "pointerUp", button: 2 }]);
    await app.releaseActions();
    await waitFor(app, `document.querySelector('[data-testid="tab-new-window"]')`, 5000, "the tab menu");
    return app.findElement('[data-testid="tab-new-window"]');
  }

  test("an edit made while the document is on its way keeps it in this window", async () => {
    await openThroughDialog(app, [file]);
    const id = await waitForPage(app);
    await markFirstLine(app, id);
    // The page sees the shell's answer only when the test lets it: the edit lands in between.
    await app.execute(`let release;
      const held = new Promise((r) => (release = r));
      window.__releaseMove = () => release();
      const fetch0 = window.fetch;
      window.fetch = async (url, init) => {
        const answer = await fetch0(url, init);
        if (String(url).endsWith("/ipc/open_doc_window")) { window.__moveAnswered = true; await held; }
        return answer;
      };`);
    await (await openTabMenu()).click();
    await waitFor(app, "window.__moveAnswered", 30000, "the other window to take the document");
    const other = await switchToNewWindow(app, [app.mainHandle]);
    await app.switchToWindow(app.mainHandle);
    // The edit: the highlight is taken back with the undo button.
    const undo = await app.findElement(`button[aria-label^="Undo"]`);
    await undo.click();
    await waitFor(app, `window.__tvAnnotations("${id}").length === 0`, 15000, "the highlight undone");
    await app.execute("window.__releaseMove()");
    await waitFor(app, `[...document.querySelectorAll(".tv-toast-text")].some((t) => t.textContent.includes("changed during the move"))`, 10000, "the kept-changed notice");
    const docs = (await app.execute("return window.__tvDocuments()")).docs;
    assert.deepEqual(docs.map((d) => [d.id, d.dirty, d.processing]), [[id, true, 0]]);
    assert.equal(await app.execute(`return window.__tvAnnotations("${id}").length`), 0);
    assert.ok((await toastTexts(app)).some((t) => t.includes("also kept in this window")));
    await screenshot("move-kept-changed.png");

    // The other window holds the document as it was when it left.
    await app.switchToWindow(other.handle);
    const [copy] = await waitForDocs(app, `docs.length === 1 && docs[0].pageCount === 1`, "the copy in the other window");
    await waitForPage(app, copy.id);
    assert.equal(await app.execute(`return window.__tvAnnotations("${copy.id}").length`), 1);
    await app.switchToWindow(app.mainHandle);
  });

  test("a dirty document goes to a new window through the tab menu and comes back by pulling its tab out", async () => {
    await openThroughDialog(app, [file]);
    const id = await waitForPage(app);
    await markFirstLine(app, id);

    await (await openTabMenu()).click();
    const other = await switchToNewWindow(app, [app.mainHandle]);
    let [doc] = await waitForDocs(app, `docs.length === 1 && docs[0].pageCount === 1`, "the document in the new window");
    assert.deepEqual([doc.name, doc.path, doc.dirty], ["report.pdf", file, true]);
    await waitForPage(app, doc.id);
    assert.equal(await app.execute(`return window.__tvAnnotations("${doc.id}").length`), 1, "the highlight came along");
    const shotNew = await screenshot("move-new-window.png");
    assert.ok(distinctColours(shotNew) >= 3);
    await app.switchToWindow(app.mainHandle);
    await waitForDocs(app, `docs.length === 0`, "the document gone from the window main");
    await screenshot("move-main-after.png");

    // Back: the real pointer rests over "main" (where the shell looks) while the tab is pulled 80 px
    // below the strip in the other window and released.
    await app.switchToWindow(other.handle);
    await app.setWindowRect({ x: 880, y: 480, width: 1024, height: 700 });
    movePointer(300, 300);
    const tab = await app.findElement('[data-testid="doc-tab"]');
    const box = await app.execute(`const t = document.querySelector('[data-testid="doc-tab"]').getBoundingClientRect();
      const s = document.querySelector(".tv-doctabs").getBoundingClientRect();
      return { x: Math.round(t.left + t.width / 2), y: Math.round(t.top + t.height / 2), stripBottom: Math.round(s.bottom) };`);
    assert.ok(tab);
    await mouse([
      { type: "pointerMove", origin: "viewport", x: box.x, y: box.y },
      { type: "pointerDown", button: 0 },
      { type: "pointerMove", duration: 100, origin: "viewport", x: box.x + 10, y: box.y + 20 },
      { type: "pointerMove", duration: 100, origin: "viewport", x: box.x + 10, y: box.stripBottom + 80 },
    ]);
    const hint = await waitFor(app, `document.querySelector('[data-testid="tab-drag-hint"]')?.textContent`, 5000, "the drag hint");
    assert.equal(hint, "Release to open it in a new window");
    await screenshot("move-detaching.png");
    await mouse([{ type: "pointerUp", button: 0 }]);
    await app.releaseActions();
    await waitForDocs(app, `docs.length === 0`, "the document gone from the other window").catch(async (failure) => {
      const here = await app.execute("return window.__tvDocuments().docs.map((d) => [d.processing, d.saving, d.dirty])");
      await app.switchToWindow(app.mainHandle);
      const main = await app.execute("return window.__tvDocuments().docs.map((d) => [d.name, d.processing])");
      throw new Error(`${failure.message}; toasts: ${JSON.stringify(await toastTexts(app))} ${JSON.stringify(here)} ${JSON.stringify(main)}`);
    });

    await app.switchToWindow(app.mainHandle);
    [doc] = await waitForDocs(app, `docs.length === 1 && docs[0].pageCount === 1`, "the document back in the window main");
    assert.deepEqual([doc.name, doc.path, doc.dirty], ["report.pdf", file, true]);
    await waitForPage(app, doc.id);
    assert.equal(await app.execute(`return window.__tvAnnotations("${doc.id}").length`), 1, "the highlight came back");
    await screenshot("move-main-back.png");
    await app.switchToWindow(other.handle);
    await closeCurrentWindow(app);
    await app.switchToWindow(app.mainHandle);
  });
});
