// The tab strip with many documents in the real window: the scroll buttons once the tabs no longer
// fit, the list of open documents from five documents with its filter from eight, closing them all
// from it, and a tab dragged sideways with the pointer to a new place. The list is looked at in the
// three languages at 1366 × 768.
import assert from "node:assert/strict";
import path from "node:path";
import { describe, test } from "node:test";
import { launch } from "./lib/app.mjs";
import { documents, openThroughDialog, saveScreenshot, waitFor } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";
import { movePointer } from "./lib/windows.mjs";

const LANGUAGES = { en: "en_US", ja: "ja_JP", mn: "mn_MN" };

async function start(language = "en") {
  const app = await launch({ env: { LANGUAGE: LANGUAGES[language] } });
  await app.setWindowRect({ x: 0, y: 0, width: 1366, height: 768 });
  await waitFor(app, `window.innerWidth === 1366`, 10000, "the window at 1366 px");
  return app;
}

async function open(app, names) {
  const files = names.map((name) => writeTextPdf(path.join(app.home, name), [[`Document ${name}`]]));
  const before = (await documents(app)).docs.length;
  await openThroughDialog(app, files);
  await waitFor(app, `window.__tvDocuments().docs.filter((d) => d.pageCount === 1).length === ${before + files.length}`, 60000, "the documents open");
  return files;
}

const numbered = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `doc-${String(from + i).padStart(2, "0")}.pdf`);
const tabNames = (app) => app.execute(`return [...document.querySelectorAll('[data-testid="doc-tab"] .tv-doctab-name')].map((n) => n.textContent)`);
const exists = (app, testId) => app.execute(`return !!document.querySelector('[data-testid="${testId}"]')`);
const click = async (app, selector) => (await app.findElement(selector)).click();
// Ctrl+A, then Backspace, typed into the field.
const clearField = (field) => field.sendKeys("\uE009a\uE000\uE003");

describe("the tab strip with many documents", () => {
  test("five documents bring the list; eight its filter and the scroll buttons; close all empties the window", async () => {
    const app = await start();
    try {
      await open(app, numbered(1, 4));
      assert.equal(await exists(app, "tab-list-button"), false, "no list with four documents that fit");
      await open(app, numbered(5, 5));
      await waitFor(app, `document.querySelector('[data-testid="tab-list-button"]')?.textContent === "5"`, 10000, "the list button with 5");
      assert.equal(await exists(app, "tabs-scroll-right"), false, "five tabs fit: no scroll buttons");
      await click(app, '[data-testid="tab-list-button"]');
      await waitFor(app, `document.querySelectorAll('[data-testid="tab-list-entry"]').length === 5`, 10000, "five entries");
      assert.equal(await exists(app, "tab-list-filter"), false, "no filter below eight documents");
      // An entry shows its document.
      const entries = await app.findElements('[data-testid="tab-list-entry"]');
      await entries[1].click();
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs[1].id && !document.querySelector('[data-testid="tab-list-menu"]')`, 10000, "the second document shown, the menu closed");

      await open(app, numbered(6, 8));
      const strip = () => app.execute(`const s = document.querySelector(".tv-doctabs"); return { left: s.scrollLeft, width: s.clientWidth, full: s.scrollWidth };`);
      await waitFor(app, `!!document.querySelector('[data-testid="tabs-scroll-right"]')`, 10000, "the scroll buttons");
      // The newest document is shown and scrolled into view: the strip stands at its right end.
      assert.equal(await app.execute(`return document.querySelector('[data-testid="tabs-scroll-right"]').disabled`), true);
      const before = await strip();
      assert.ok(before.full > before.width && before.left > 0, JSON.stringify(before));
      await click(app, '[data-testid="tabs-scroll-left"]');
      await waitFor(app, `document.querySelector(".tv-doctabs").scrollLeft <= ${before.left - Math.min(before.left, Math.max(160, (before.width * 2) / 3)) + 1}`, 10000, "scrolled left by one step");
      await waitFor(app, `!document.querySelector('[data-testid="tabs-scroll-right"]').disabled`, 10000, "the right button enabled again");

      await click(app, '[data-testid="tab-list-button"]');
      const filter = await app.findElement('[data-testid="tab-list-filter"]');
      await filter.sendKeys("DOC-07");
      await waitFor(app, `[...document.querySelectorAll('[data-testid="tab-list-entry"]')].map((e) => e.textContent).join() === "doc-07.pdf"`, 10000, "one match, letter case ignored");
      await saveScreenshot(app, "tabs-list-filtered-en.png");
      await clearField(filter);
      await filter.sendKeys("nothing like it");
      await waitFor(app, `document.querySelector('[data-testid="tab-list-no-match"]')?.textContent === "No matching documents"`, 10000, "no match");
      await clearField(filter);
      await filter.sendKeys("doc-03\uE007");
      await waitFor(app, `(() => { const s = window.__tvDocuments(); return s.view.id === s.docs[2].id; })()`, 10000, "Enter shows the first match");

      await click(app, '[data-testid="tab-list-button"]');
      await click(app, '[data-testid="tab-list-close-all"]');
      await waitFor(app, `window.__tvDocuments().docs.length === 0`, 30000, "every document closed");
      assert.equal(await exists(app, "tab-list-button"), false);
      assert.equal(await exists(app, "tabs-scroll-left"), false);
    } finally {
      await app.stop();
    }
  });

  test("a tab dragged sideways with the pointer moves to where it is dropped", async () => {
    const app = await start();
    try {
      await open(app, ["alpha.pdf", "beta.pdf", "gamma.pdf"]);
      assert.deepEqual(await tabNames(app), ["alpha.pdf", "beta.pdf", "gamma.pdf"]);
      movePointer(300, 300);
      const boxes = await app.execute(`return [...document.querySelectorAll('[data-testid="doc-tab"]')].map((t) => { const r = t.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), right: Math.round(r.right) }; })`);
      const mouse = (actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
      // alpha, taken at its name, dropped past gamma's centre: it goes to the end.
      await mouse([
        { type: "pointerMove", origin: "viewport", x: boxes[0].x - 20, y: boxes[0].y },
        { type: "pointerDown", button: 0 },
        { type: "pointerMove", duration: 100, origin: "viewport", x: boxes[0].x, y: boxes[0].y + 2 },
        { type: "pointerMove", duration: 200, origin: "viewport", x: boxes[2].x + 20, y: boxes[2].y + 2 },
      ]);
      const hint = await waitFor(app, `document.querySelector('[data-testid="tab-drag-hint"]')?.textContent`, 5000, "the drag hint");
      assert.equal(hint, "Drag sideways to reorder, pull down for a new window");
      await saveScreenshot(app, "tabs-dragging.png");
      await mouse([{ type: "pointerUp", button: 0 }]);
      await app.releaseActions();
      await waitFor(app, `[...document.querySelectorAll('[data-testid="doc-tab"] .tv-doctab-name')].map((n) => n.textContent).join() === "beta.pdf,gamma.pdf,alpha.pdf"`, 10000, "alpha at the end");
      const state = await documents(app);
      assert.deepEqual(state.docs.map((d) => d.name), ["beta.pdf", "gamma.pdf", "alpha.pdf"]);
      assert.equal(state.docs.find((d) => d.id === state.view.id).name, "alpha.pdf", "the dragged tab is shown");
      // A press that moves less than the drag threshold is a click: nothing moves.
      const moved = await app.execute(`const r = document.querySelectorAll('[data-testid="doc-tab"]')[0].getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
      await mouse([
        { type: "pointerMove", origin: "viewport", x: moved.x, y: moved.y },
        { type: "pointerDown", button: 0 },
        { type: "pointerMove", duration: 50, origin: "viewport", x: moved.x + 4, y: moved.y },
        { type: "pointerUp", button: 0 },
      ]);
      await app.releaseActions();
      assert.deepEqual(await tabNames(app), ["beta.pdf", "gamma.pdf", "alpha.pdf"]);
    } finally {
      await app.stop();
    }
  });

  for (const language of ["ja", "en", "mn"]) {
    test(`the list of open documents at 1366 × 768 in ${language}`, async () => {
      const app = await start(language);
      try {
        await open(app, [...numbered(1, 7), "見積書_2026年12月_営業部_最終版_差し替え後の長い名前.pdf"]);
        await click(app, '[data-testid="tab-list-button"]');
        await waitFor(app, `document.querySelectorAll('[data-testid="tab-list-entry"]').length === 8`, 10000, "eight entries");
        const box = await app.execute(`const r = document.querySelector('[data-testid="tab-list-menu"]').getBoundingClientRect(); return { left: r.left, right: r.right, width: r.width, bottom: r.bottom };`);
        assert.equal(Math.round(box.width), 360);
        assert.ok(box.left >= 0 && box.right <= 1366 && box.bottom <= 768, JSON.stringify(box));
        // Nothing in the top strip or the menu is cut or wrapped: the labels' own sizes fit.
        const clipped = await app.execute(`return [...document.querySelectorAll('.tv-topbar button, [data-testid="tab-list-close-all"]')]
          .filter((e) => !e.closest('.tv-doctabs') && (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)).map((e) => e.textContent || e.title)`);
        assert.deepEqual(clipped, []);
        await saveScreenshot(app, `tabs-list-${language}.png`);
      } finally {
        await app.stop();
      }
    });
  }
});
