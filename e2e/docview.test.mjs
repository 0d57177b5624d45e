// The document view in the real window: the view toolbar (rotating the view, the two-page view, the
// hand tool), Ctrl+C on selected page text, closing the search, the keys in "pages" mode, and the
// page keeping its scale and place while annotate mode and its tools come and go.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, documents, openThroughDialog, saveScreenshot, selectLine, waitFor, waitForPage } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };

async function openDoc(app, file) {
  await openThroughDialog(app, [file]);
  const id = (await documents(app)).view.id;
  await waitForPage(app, id);
  return id;
}

const pageBox = (app, id, index = 0) =>
  app.execute(`const r = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="${index}"]').getBoundingClientRect();
    return { x: Math.round(r.left), y: Math.round(r.top), w: Math.round(r.width), h: Math.round(r.height) }`);

const click = async (app, selector) => (await app.findElement(selector)).click();
const pressed = (selector) => `document.querySelector('${selector}').getAttribute("aria-pressed") === "true"`;

// The box once it has stayed the same over half a second (the viewer refits 150 ms after a size change).
// Equal to within a pixel: the view scrolls by whole pixels, the bars can be a fraction of one high.
function assertSameBox(actual, expected, message) {
  const off = ["x", "y", "w", "h"].filter((k) => Math.abs(actual[k] - expected[k]) > 1);
  assert.deepEqual(off, [], `${message}: ${JSON.stringify(actual)} against ${JSON.stringify(expected)}`);
}

async function settledBox(app, id) {
  let last = await pageBox(app, id);
  for (let i = 0; i < 40; i++) {
    await new Promise((resolve) => setTimeout(resolve, 500));
    const now = await pageBox(app, id);
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    last = now;
  }
  throw new Error("the page never settled");
}

function clipboardText() {
  try {
    return execFileSync("xclip", ["-selection", "clipboard", "-o", "-t", "UTF8_STRING"], { timeout: 10000 }).toString();
  } catch {
    return null;
  }
}

describe("document view", () => {
  test("rotating the view, the two-page view and the hand tool", async () => {
    const home = tempDir("view-tools");
    const file = writeTextPdf(path.join(home, "three.pdf"), [["first page"], ["second page"], ["third page"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      const upright = await pageBox(app, id);
      assert.ok(upright.h > upright.w);

      await click(app, '[data-testid="rotate-view"]');
      await waitFor(app, `(() => { const r = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="0"]').getBoundingClientRect(); return r.width > r.height; })()`, 10000, "the page turned on its side");
      await saveScreenshot(app, "docview-rotated.png");
      for (let i = 0; i < 3; i++) await click(app, '[data-testid="rotate-view"]');
      await waitFor(app, `(() => { const r = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="0"]').getBoundingClientRect(); return r.height > r.width; })()`, 10000, "the page upright again");
      assert.equal((await documents(app)).docs[0].dirty, false, "turning the view changes nothing in the document");

      await click(app, '[data-testid="spread-view"]');
      await waitFor(app, pressed('[data-testid="spread-view"]'), 5000, "the two-page view on");
      await waitForPage(app, id, 1);
      await waitFor(app, `(() => { const box = (i) => document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="' + i + '"]').getBoundingClientRect();
        return Math.abs(box(0).top - box(1).top) < 1 && box(1).left > box(0).right; })()`, 10000, "pages 1 and 2 side by side");
      await saveScreenshot(app, "docview-two-pages.png");
      await click(app, '[data-testid="spread-view"]');
      await waitFor(app, `!(${pressed('[data-testid="spread-view"]')})`, 5000, "the two-page view off");

      // H turns the hand on; dragging the page scrolls the view; Escape turns it off.
      await app.pressKeys(["h"]);
      await waitFor(app, pressed('[data-testid="hand-tool"]'), 5000, "the hand tool on");
      const scrollTop = () => app.execute(`return document.querySelector('.tv-docview[data-document-id="${id}"] .tv-viewport').scrollTop`);
      const before = await scrollTop();
      const box = await pageBox(app, id);
      const x = box.x + Math.round(box.w / 2);
      const y = box.y + Math.round(box.h * 0.8);
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
        { type: "pointerMove", duration: 0, origin: "viewport", x, y },
        { type: "pointerDown", button: 0 },
        { type: "pointerMove", duration: 200, origin: "viewport", x, y: y - 150 },
        { type: "pointerMove", duration: 100, origin: "viewport", x, y: y - 300 },
        { type: "pointerUp", button: 0 },
      ] }]);
      await app.releaseActions();
      await waitFor(app, `document.querySelector('.tv-docview[data-document-id="${id}"] .tv-viewport').scrollTop >= ${before + 250}`, 5000, "the view dragged down the pages");
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!(${pressed('[data-testid="hand-tool"]')})`, 5000, "Escape ends the hand tool");
    } finally {
      await app.stop();
    }
  });

  test("Ctrl+C copies the selected page text", async () => {
    const home = tempDir("view-copy");
    const file = writeTextPdf(path.join(home, "copy.pdf"), [["Copy this line please"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await selectLine(app, id, 0, 0, 9);
      await waitFor(app, `document.querySelector('[data-testid="selection-menu"]')`, 10000, "the text selected");
      await ctrlKey(app, "c");
      let copied = null;
      for (let i = 0; i < 100 && !copied?.includes("Copy"); i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        copied = clipboardText();
      }
      assert.match(copied ?? "", /^Copy this/);
    } finally {
      await app.stop();
    }
  });

  test("Escape closes a running search without a message", async () => {
    const home = tempDir("view-search");
    const pages = [];
    for (let i = 0; i < 400; i++) pages.push([`filler page ${i} with some words on it`, "another line of words"]);
    const file = writeTextPdf(path.join(home, "long.pdf"), pages);
    const app = await launch({ home, env: EN });
    try {
      await openDoc(app, file);
      // Escape while the search still runs over the 400 pages.
      await click(app, '[data-testid="search-toggle"]');
      const query = await app.findElement(".tv-search-input");
      await query.sendKeys("words");
      await waitFor(app, `document.querySelector('[data-testid="search-status"] .tv-spin')`, 10000, "the search running");
      await query.sendKeys("\uE00C");
      await waitFor(app, `!document.querySelector('[data-testid="search-panel"]')`, 5000, "the search closed");
      // A stopped search answers at once; give the toast it used to raise time to come.
      await new Promise((resolve) => setTimeout(resolve, 1500));
      assert.deepEqual(await app.execute(`return [...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent)`), []);
    } finally {
      await app.stop();
    }
  });

  test("in \"pages\" mode the keys reach the organizer only: Delete removes a page, not the selected annotation", async () => {
    const home = tempDir("view-pages");
    const file = writeTextPdf(path.join(home, "pages.pdf"), [["one"], ["two"], ["three"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      const square = await app.execute(`return window.__tvMarks.addSquare(${JSON.stringify(id)}, 0, 100, 100, 50, 50)`);
      await waitFor(app, `!window.__tvMarks.pending(${JSON.stringify(id)})`, 10000, "the square written");
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(square)}])`);

      await click(app, '[data-testid="mode-pages"]');
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 3`, 15000, "the organizer");
      await (await app.findElements('[data-testid="organizer-cell"]'))[1].click();
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"][data-selected="true"]').length === 1`, 5000, "one page selected");
      await app.pressKeys(["\uE017"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 2`, 10000, "the page deleted");
      await app.pressKeys(["h"]);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal(await app.execute(`return window.__tvMarks.list(${JSON.stringify(id)}).length`), 1, "the annotation stays");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="hand-tool"]').getAttribute("aria-pressed")`), "false");
    } finally {
      await app.stop();
    }
  });

  test("choosing Annotate, a tool, and Escape keep the page's scale and place on screen", async () => {
    const home = tempDir("view-steady");
    const file = writeTextPdf(path.join(home, "steady.pdf"), [["Mark the spot"]]);
    const app = await launch({ home, env: EN });
    try {
      await app.setWindowRect({ width: 1366, height: 768 });
      const id = await openDoc(app, file);
      const start = await settledBox(app, id);
      const zoom = () => app.execute(`return document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent`);
      const percent = await zoom();

      await click(app, '[data-testid="mode-annotate"]');
      await waitFor(app, `document.querySelector('[data-testid="annotation-bar"]')`, 10000, "the annotation bar");
      assertSameBox(await settledBox(app, id), start, "after choosing Annotate");

      await click(app, '[data-testid="tool-ink"]');
      await waitFor(app, `document.querySelector('[data-testid="settings-row"]')`, 10000, "the tool's style row");
      assertSameBox(await settledBox(app, id), start, "after choosing a tool");
      await saveScreenshot(app, "docview-tool-1366.png");

      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="settings-row"]')`, 10000, "the style row gone");
      assertSameBox(await settledBox(app, id), start, "after Escape");
      assert.equal(await zoom(), percent);

      // A change of the window's size still fits the page again.
      await app.setWindowRect({ width: 1366, height: 900 });
      await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent !== ${JSON.stringify(percent)}`, 10000, "the page fitted to the taller window");
    } finally {
      await app.stop();
    }
  });

  for (const [language, code] of [["ja", "ja_JP"], ["en", "en_US"], ["mn", "mn_MN"]]) {
    test(`the view toolbar at 1366 × 768 in ${language}`, async () => {
      const home = tempDir(`view-toolbar-${language}`);
      const file = writeTextPdf(path.join(home, "toolbar.pdf"), [["Toolbar"]]);
      const app = await launch({ home, env: { LANGUAGE: code } });
      try {
        await app.setWindowRect({ width: 1366, height: 768 });
        const id = await openDoc(app, file);
        // Every control of the toolbar inside the window and none over another.
        const overlaps = await app.execute(`const bar = document.querySelector('.tv-docview[data-document-id="${id}"] .tv-toolbar');
          const items = [...bar.children].filter((e) => e.offsetParent !== null).map((e) => e.getBoundingClientRect());
          const out = items.filter((r) => r.right > innerWidth + 0.5 || r.left < -0.5).length;
          let over = 0;
          for (let i = 1; i < items.length; i++) if (items[i].left < items[i - 1].right - 0.5 && items[i].top < items[i - 1].bottom - 0.5) over++;
          return { out, over, height: bar.getBoundingClientRect().height };`);
        assert.deepEqual({ out: overlaps.out, over: overlaps.over }, { out: 0, over: 0 });
        await click(app, '[data-testid="hand-tool"]');
        await waitFor(app, pressed('[data-testid="hand-tool"]'), 5000, "the hand tool on");
        await saveScreenshot(app, `docview-toolbar-1366-${language}.png`);
      } finally {
        await app.stop();
      }
    });
  }
});
