// Page clips in the real windows: pages copied in one window are pasted in another (its paste button
// comes alive through the storage event); a clip from a document with a password keeps its protection
// and cannot be applied elsewhere; a page removed from the thumbnails while an edit comes in leaves
// the edit in place.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { pageCount, pageTexts, saveScreenshot, savedAnnotations } from "./lib/pages.mjs";
import { ctrlKey, heldAnswers, holdAnswers, markFirstLine, openThroughDialog, releaseAnswers, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";
import { startHandoff, switchToNewWindow } from "./lib/windows.mjs";

const EN = { LANGUAGE: "en_US" };

const visible = `.tv-docview[style*="flex"]`;
const labels = (app) => app.execute(`return [...document.querySelectorAll('${visible} [data-testid="organizer-cell"]')].map((c) => c.dataset.label)`);

async function enterPages(app, count) {
  await app.execute(`document.querySelector('${visible} [data-testid="mode-pages"]').click()`);
  await waitFor(app, `document.querySelectorAll('${visible} [data-testid="organizer-cell"]').length === ${count}`, 20000, `${count} cells`);
}

async function selectCell(app, index) {
  await (await app.findElement(`${visible} [data-testid="organizer-cell"]:nth-child(${index + 1}) .tv-organizer-caption`)).click();
  await waitFor(app, `document.querySelectorAll('${visible} [data-testid="organizer-cell"]')[${index}].dataset.selected === "true"`, 10000, "the cell selected");
}

describe("page clips", () => {
  test("copy a page in one window, paste it in a second", async () => {
    const home = tempDir("clips");
    const a = writeTextPdf(path.join(home, "a.pdf"), [["Apple one"], ["Apple two"], ["Apple three"]]);
    const b = writeTextPdf(path.join(home, "b.pdf"), [["Banana one"], ["Banana two"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [a]);
      await waitForPage(app);
      await startHandoff(app, { place: "side", id: "6b1f9d2e-3c4a-4e5f-8a9b-0c1d2e3f4a5b" });
      const second = await switchToNewWindow(app, [app.mainHandle]);
      await openThroughDialog(app, [b]);
      await waitFor(app, `window.__tvDocuments().docs.some((d) => d.name === "b.pdf" && d.pageCount === 2)`, 30000, "b.pdf open");
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs.find((d) => d.name === "b.pdf").id`);
      await waitForPage(app);
      await enterPages(app, 2);
      assert.equal(await app.execute(`return document.querySelector('${visible} [data-testid="organizer-paste"]').disabled`), true, "no clip yet");

      await app.switchToWindow(app.mainHandle);
      await enterPages(app, 3);
      await selectCell(app, 1);
      await ctrlKey(app, "c");
      await waitForToast(app, /Copied 1 page/);

      await app.switchToWindow(second.handle);
      await waitFor(app, `!document.querySelector('${visible} [data-testid="organizer-paste"]').disabled`, 10000, "the paste button enabled by the other window's copy");
      await selectCell(app, 0);
      await app.execute(`document.querySelector('${visible} [data-testid="organizer-paste"]').click()`);
      await waitFor(app, `document.querySelectorAll('${visible} [data-testid="organizer-cell"]').length === 3`, 10000, "the pasted cell");
      assert.deepEqual(await labels(app), ["1", "Paste 1 · a.pdf", "2"]);
      await saveScreenshot(app, "organizer-pasted-clip.png");
      await app.execute(`document.querySelector('${visible} [data-testid="organizer-done"]').click()`);
      await waitFor(app, `(() => { const d = window.__tvDocuments().docs.find((d) => d.name === "b.pdf"); return d.pageCount === 3 && d.processing === 0 && !d.replacing; })()`, 30000, "applied");
      await app.execute(`document.querySelector('${visible} [data-testid="save"]').click()`);
      await waitFor(app, `!window.__tvDocuments().docs.find((d) => d.name === "b.pdf").dirty`, 60000, "saved");
      const pages = pageTexts(b);
      assert.deepEqual(pages, ["Banana one", "Apple two", "Banana two"]);
    } finally {
      await app.stop();
    }
  });

  test("a clip from a document with a password keeps its protection: applying it elsewhere fails", async () => {
    const home = tempDir("clips-locked");
    const plain = writeTextPdf(path.join(home, "plain.pdf"), [["Secret one"], ["Secret two"]]);
    const locked = path.join(home, "locked.pdf");
    execFileSync("qpdf", ["--encrypt", "user-pw", "owner-pw", "256", "--", plain, locked]);
    const other = writeTextPdf(path.join(home, "other.pdf"), [["Other one"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [locked]);
      await (await app.findElement('[data-testid="password-form"] input[type="password"]')).sendKeys("user-pw\uE007");
      await waitForPage(app);
      await enterPages(app, 2);
      await selectCell(app, 0);
      await ctrlKey(app, "c");
      await waitForToast(app, /Copied 1 page/);
      await openThroughDialog(app, [other]);
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs.find((d) => d.name === "other.pdf").id`);
      await waitForPage(app);
      await enterPages(app, 1);
      await app.execute(`document.querySelector('${visible} [data-testid="organizer-paste"]').click()`);
      await waitFor(app, `document.querySelectorAll('${visible} [data-testid="organizer-cell"]').length === 2`);
      await app.execute(`document.querySelector('${visible} [data-testid="organizer-done"]').click()`);
      await waitForToast(app, /Could not apply the page changes/);
      assert.equal(await app.execute(`return document.querySelector('${visible} [data-testid="mode-pages"]').getAttribute("aria-pressed")`), "true");
    } finally {
      await app.stop();
    }
  });

  test("the thumbnails: an edit made while a page is removed is kept and the person told; saving waits meanwhile", async () => {
    const home = tempDir("clips-edit");
    const a = writeTextPdf(path.join(home, "a.pdf"), [["Apple one"], ["Apple two"], ["Apple three"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [a]);
      const id = await waitForPage(app);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"]').length === 3`, 20000, "three thumbnails");
      // The back end removes the page; the window hears of it only when the test lets it.
      await holdAnswers(app, "apply_page_ops");
      const thumb = await app.findElement('[data-testid="thumb"][data-page-index="2"]');
      await app.execute(`const r = arguments[0].getBoundingClientRect(); arguments[0].dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 20 }))`, thumb);
      await (await app.findElement('[data-testid="thumb-remove"]')).click();
      await heldAnswers(app, "apply_page_ops");

      await ctrlKey(app, "s");
      await waitForToast(app, /An operation is running; save when it has finished/);
      await markFirstLine(app, id);
      await releaseAnswers(app, "apply_page_ops");
      await waitForToast(app, /Could not remove the pages: The document was changed while this ran, so the result was not used\. Your changes are kept/);
      await saveScreenshot(app, "thumbs-remove-kept-edit.png");
      await waitFor(app, `window.__tvDocuments().docs[0].processing === 0`, 30000, "the guard released");
      const record = await app.execute(`return window.__tvDocuments().docs[0]`);
      assert.deepEqual([record.pageCount, record.dirty], [3, true]);
      assert.deepEqual(await app.execute(`return window.__tvAnnotations("${id}")`), [9], "the highlight is still there");

      // Now the save goes through, with the edit and every page.
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");
      assert.equal(pageCount(a), 3);
      assert.deepEqual(savedAnnotations(a).map((x) => x.subtype), ["/Highlight"]);
    } finally {
      await app.stop();
    }
  });

  test("the thumbnails: Ctrl+C with nothing selected copies the current page; the menu pastes it at the start", async () => {
    const home = tempDir("clips-thumbs");
    const a = writeTextPdf(path.join(home, "a.pdf"), [["Apple one"], ["Apple two"], ["Apple three"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [a]);
      await waitForPage(app);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"]').length === 3`, 20000, "three thumbnails");
      await app.execute(`document.querySelector('.tv-thumbs-list').focus()`);
      await ctrlKey(app, "c");
      await waitForToast(app, /Copied 1 page \(1\)/);
      await waitFor(app, `document.querySelector('[data-testid="thumb-clip-footer"]')?.textContent === "Clip: 1 page"`, 10000, "the clip footer");
      const thumb = await app.findElement('[data-testid="thumb"][data-page-index="2"]');
      await app.execute(`const r = arguments[0].getBoundingClientRect(); arguments[0].dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 20 }))`, thumb);
      await waitFor(app, `document.querySelector('[data-testid="thumb-clip-menu"]')`, 10000, "the context menu");
      await saveScreenshot(app, "thumbs-clip-menu.png");
      await (await app.findElement('[data-testid="thumb-paste-start"]')).click();
      await waitForToast(app, /Pasted 1 page at page 1/);
      await waitFor(app, `window.__tvDocuments().docs[0].pageCount === 4 && window.__tvDocuments().docs[0].dirty && window.__tvDocuments().docs[0].processing === 0`, 30000, "pasted");
      await waitForPage(app);
      await app.execute(`document.querySelector('${visible} [data-testid="save"]').click()`);
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");
      assert.deepEqual(pageTexts(a), ["Apple one", "Apple one", "Apple two", "Apple three"]);
    } finally {
      await app.stop();
    }
  });
});
