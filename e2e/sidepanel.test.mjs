// End-to-end tests of the side panel beside the pages: thumbnails with their annotation counts and
// page selection, the bookmarks of a file with an outline, the annotation list, the measurement tab,
// and the file's saved versions: listed after each save, restore refused while unsaved, restore,
// delete, and showing the file in the file manager; a slow restore holds the document until its view
// shows the restored file.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import {
  clickDialogButton,
  ctrlKey,
  dialogTitle,
  dismissToasts,
  heldAnswers,
  holdAnswers,
  invoke,
  openThroughDialog,
  releaseAnswers,
  selectLine,
  waitFor,
  waitForPage,
  waitForToast,
} from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

async function screenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  fs.writeFileSync(path.join(screenshotDir, name), await app.screenshot());
}

function qpdfAnnots(file) {
  const json = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString());
  return Object.values(json.qpdf[1])
    .map((o) => o.value)
    .filter((v) => v && typeof v === "object" && v["/Type"] === "/Annot");
}

const pageBox = (app) => app.execute(`return document.querySelector('[data-testid="page-box"]').value`);
const waitForPageBox = (app, page) => waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "${page}"`, 15000, `the view at page ${page}`);

async function click(app, selector) {
  await (await app.findElement(selector)).click();
}

async function showTab(app, tab) {
  await click(app, `[data-testid="panel-tab-${tab}"]`);
  await waitFor(app, `document.querySelector('[data-testid="side-panel"]').dataset.tab === "${tab}"`, 10000, `tab ${tab}`);
}

// The thumbnail of a page: its state, badge and whether its picture is drawn.
function thumb(app, pageIndex) {
  return app.execute(`const t = document.querySelector('[data-testid="thumb"][data-page-index="${pageIndex}"]');
    if (!t) return null;
    const img = t.querySelector("img");
    const badge = t.querySelector('[data-testid="thumb-badge"]');
    return { state: t.dataset.state, badge: badge ? badge.textContent : null, drawn: Boolean(img && img.complete && img.naturalWidth > 0) };`);
}

async function clickThumb(app, pageIndex, keys = []) {
  const element = await app.findElement(`[data-testid="thumb"][data-page-index="${pageIndex}"]`);
  if (keys.length === 0) return element.click();
  await app.performActions([{ type: "key", id: "keyboard", actions: keys.map((value) => ({ type: "keyDown", value })) }]);
  await element.click();
  await app.performActions([{ type: "key", id: "keyboard", actions: keys.map((value) => ({ type: "keyUp", value })) }]);
}

async function markLine(app, id, pageIndex, line = 0) {
  const before = await app.execute(`return window.__tvDocuments().docs.find((d) => d.id === "${id}").editGeneration`);
  await selectLine(app, id, pageIndex, line, 8);
  await click(app, '[data-testid="markup-highlight"]');
  await waitFor(app, `window.__tvDocuments().docs.find((d) => d.id === "${id}").editGeneration > ${before}`, 15000, "the edit to count");
}

const square = (rect, text, author) => `<< /Type /Annot /Subtype /Square /Rect [${rect.join(" ")}] /C [0.9 0.2 0.2] /Border [0 0 2] /Contents (${text}) /T (${author}) >>`;
const note = (rect, text, author) => `<< /Type /Annot /Subtype /Text /Rect [${rect.join(" ")}] /C [1 0.8 0.2] /Contents (${text}) /T (${author}) >>`;
// A sticky tag as the editor writes it: a FreeText whose extra data marks it as a tag.
const stickyTag = (y, text) =>
  `<< /Type /Annot /Subtype /FreeText /Rect [300 ${y} 356 ${y + 17}] /C [1 0.8 0.27] /Contents (${text}) /T (Kato) /DA (/Helv 12 Tf 0 g) /EPDFCustom ({"tvTag":true,"tvFont":null}) >>`;
const uriLink = (rect) => `<< /Type /Annot /Subtype /Link /Rect [${rect.join(" ")}] /Border [0 0 0] /A << /S /URI /URI (https://example.com/) >> >>`;

// Five pages of text; annotations of several kinds on pages 1 to 3, four sticky tags on page 4, and an
// outline of two levels.
function markedPdf(dir) {
  return writeTextPdf(
    path.join(dir, "outline.pdf"),
    [1, 2, 3, 4, 5].map((n) => [`Page ${n} first line`, `Page ${n} second line`]),
    {
      annots: {
        0: [square([300, 700, 500, 760], "Square at the top", "Sato"), note([300, 150, 324, 174], "Note low on the page", "Ito")],
        1: [square([300, 400, 500, 450], "Second page square", "Sato")],
        2: [uriLink([72, 600, 300, 630])],
        3: [stickyTag(700, "Check this"), stickyTag(650, ""), stickyTag(600, "Third tag"), stickyTag(550, "Fourth tag")],
      },
      outline: [
        { title: "Chapter One", page: 0 },
        { title: "Chapter Two", page: 2, action: true, children: [{ title: "Section 2.1", page: 3 }] },
      ],
    },
  );
}

describe("the side panel", () => {
  test("thumbnails with counts and selection, bookmarks, the annotation list and the measurement tab", async () => {
    const dir = tempDir("sidepanel");
    const file = markedPdf(dir);
    const app = await launch({ env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      // Open from the start on the thumbnails tab: every page's thumbnail drawn, counts on the pages
      // with annotations; the foreign link counts nowhere.
      await waitFor(app, `document.querySelector('[data-testid="side-panel"]') && document.querySelector('[data-testid="side-panel"]').dataset.tab === "thumbs"`, 15000, "the panel open");
      const drawn = (page) => `(() => { const i = document.querySelector('[data-testid="thumb"][data-page-index="${page}"] img'); return Boolean(i && i.complete && i.naturalWidth > 0); })()`;
      await waitFor(app, `${drawn(0)} && ${drawn(1)} && ${drawn(2)}`, 30000, "thumbnails drawn");
      assert.deepEqual(await thumb(app, 0), { state: "current", badge: "2", drawn: true });
      assert.equal((await thumb(app, 1)).badge, "1");
      assert.equal((await thumb(app, 2)).badge, null);

      // A click selects the page and shows it; Ctrl-click adds one, Shift-click a range.
      await clickThumb(app, 2);
      await waitForPageBox(app, 3);
      assert.equal((await thumb(app, 2)).state, "selected");
      await clickThumb(app, 4, ["\uE009"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-state="selected"]').length === 2`, 10000, "two selected");
      assert.match(await app.execute(`return document.querySelector(".tv-panel-footer").textContent`), /2 pages selected/);
      // The anchor is the page Ctrl-clicked last (5): Shift-click on page 1 selects 1 to 5.
      await clickThumb(app, 0, ["\uE008"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-state="selected"]').length === 5`, 10000, "pages 1 to 5 selected");
      assert.equal(await pageBox(app), "3", "a Shift-click does not move the view");
      // Keys in the list: Escape clears the selection, Ctrl+A selects every page.
      await app.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-state="selected"]').length === 0`, 10000, "no page selected after Escape");
      await ctrlKey(app, "a");
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-state="selected"]').length === 5`, 10000, "every page selected by Ctrl+A");
      await clickThumb(app, 2);
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-state="selected"]').length === 1`, 10000, "one page selected");

      // A page with four sticky tags: the count and the first three tags as labels (an empty one named
      // as a tag), each with its text as tooltip.
      await waitFor(app, `document.querySelectorAll('[data-testid="thumb"][data-page-index="3"] [data-testid="thumb-tag"]').length === 3`, 15000, "three tag labels");
      assert.equal((await thumb(app, 3)).badge, "4");
      const tags = await app.execute(`return [...document.querySelectorAll('[data-testid="thumb"][data-page-index="3"] [data-testid="thumb-tag"]')].map((t) => [t.textContent, t.title])`);
      const known = { "Check this": "Check this", "Sticky tag": "Sticky tag", "Third tag": "Third tag", "Fourth tag": "Fourth tag" };
      for (const [text, title] of tags) assert.equal(known[text], title, JSON.stringify(tags));

      // A highlight made on page 3 shows as its count at once.
      await waitForPage(app, id, 2);
      await markLine(app, id, 2);
      await waitFor(app, `(() => { const b = document.querySelector('[data-testid="thumb"][data-page-index="2"] [data-testid="thumb-badge"]'); return b && b.textContent === "1"; })()`, 15000, "the new count");
      await screenshot(app, "sidepanel-thumbnails.png");

      // Bookmarks: the outline with its levels; a click goes to the entry's page (a destination or a
      // go-to action).
      await showTab(app, "bookmarks");
      await waitFor(app, `document.querySelectorAll('[data-testid="bookmark"]').length === 3`, 15000, "the outline");
      const rows = await app.execute(`return [...document.querySelectorAll('[data-testid="bookmark"]')].map((b) => [b.textContent, b.style.paddingLeft])`);
      assert.deepEqual(rows, [["Chapter One", "8px"], ["Chapter Two", "8px"], ["Section 2.1", "20px"]]);
      const bookmarks = await app.findElements('[data-testid="bookmark"]');
      await bookmarks[2].click();
      await waitForPageBox(app, 4);
      await bookmarks[1].click();
      await waitForPageBox(app, 3);
      await bookmarks[0].click();
      await waitForPageBox(app, 1);
      await screenshot(app, "sidepanel-bookmarks.png");

      // The annotation list: by page, within a page from the bottom up; the foreign link left out.
      await showTab(app, "comments");
      await waitFor(app, `document.querySelectorAll('[data-testid="comment"]').length === 8`, 15000, "eight annotations listed");
      const comments = await app.execute(`return [...document.querySelectorAll('[data-testid="comment"]')].map((c) => c.textContent)`);
      assert.deepEqual(comments, [
        "Note・1 p.ItoNote low on the page",
        "Rectangle・1 p.SatoSquare at the top",
        "Rectangle・2 p.SatoSecond page square",
        // Added in the window: its author is the person running the program.
        `Highlight・3 p.${process.env.USER || os.userInfo().username}`,
        "Sticky tag・4 p.KatoFourth tag",
        "Sticky tag・4 p.KatoThird tag",
        "Sticky tag・4 p.Kato",
        "Sticky tag・4 p.KatoCheck this",
      ]);
      // A click shows the annotation's page and selects it.
      const entries = await app.findElements('[data-testid="comment"]');
      await entries[2].click();
      await waitForPageBox(app, 2);
      await waitFor(app, `document.querySelectorAll('[data-testid="comment"]')[2].classList.contains("tv-panel-entry-selected")`, 10000, "the entry marked selected");
      const top = await app.execute(`const page = document.querySelector('.tv-page[data-page-index="1"]').getBoundingClientRect();
        const view = document.querySelector('.tv-viewport').getBoundingClientRect();
        return { pageTop: page.top - view.top, height: page.height };`);
      // The square's top (842 - 450 = 392 pt from the page's top) sits 40 px below the view's top.
      assert.ok(Math.abs(top.pageTop + (392 / 842) * top.height - 40) < 3, JSON.stringify(top));
      await screenshot(app, "sidepanel-annotations.png");

      await showTab(app, "measure");
      await waitFor(app, `document.querySelector(".tv-panel-empty") && document.querySelector(".tv-panel-empty").textContent === "No measurements yet"`, 10000, "the empty measurement list");
      await screenshot(app, "sidepanel-measurements.png");

      // F4 closes the panel, the toolbar button opens it again on the same tab.
      await app.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE034" }, { type: "keyUp", value: "\uE034" }] }]);
      await waitFor(app, `!document.querySelector('[data-testid="side-panel"]')`, 10000, "the panel closed by F4");
      await click(app, '[data-testid="panel-toggle"]');
      await waitFor(app, `document.querySelector('[data-testid="side-panel"]') && document.querySelector('[data-testid="side-panel"]').dataset.tab === "measure"`, 10000, "the panel open again on its tab");
    } finally {
      await app.stop();
    }
  });

  test("saved versions: listed after each save, restore refused while unsaved, restore, delete, show in the file manager", async () => {
    const dir = tempDir("history");
    const file = writeTextPdf(path.join(dir, "history.pdf"), [["Version text first line", "Second line", "Third line", "Fourth line"]]);
    const app = await launch({ env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await showTab(app, "history");
      await waitFor(app, `document.querySelector('[data-testid="history-tab"]') && document.querySelector('[data-testid="history-tab"] .tv-panel-empty')`, 10000, "the empty history");
      const versionCount = (n) => waitFor(app, `document.querySelectorAll('[data-testid="version"]').length === ${n}`, 30000, `${n} versions listed`);

      // Two saves over the file: two versions, the list refreshed without leaving the tab.
      for (const n of [1, 2]) {
        await markLine(app, id, 0, n - 1);
        await ctrlKey(app, "s");
        await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 30000, "saved");
        await versionCount(n);
      }
      assert.equal(qpdfAnnots(file).length, 2);

      // An unsaved change: restoring is refused, nothing is asked.
      await markLine(app, id, 0, 2);
      await dismissToasts(app);
      const rows = await app.findElements('[data-testid="version"]');
      const oldest = rows[rows.length - 1];
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", duration: 0, origin: oldest, x: 0, y: 0 }] }]);
      await click(app, '[data-testid="version"]:last-child [data-testid="version-restore"]');
      await waitForToast(app, /unsaved changes: save them before restoring/);
      assert.equal(await app.execute(`return document.querySelectorAll(".tv-dialog").length`), 0);
      assert.equal(qpdfAnnots(file).length, 2);
      await screenshot(app, "sidepanel-history-refused.png");

      // Saved again (a third version), the oldest version (the file as it came) is restored.
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 30000, "saved");
      await versionCount(3);
      await dismissToasts(app);
      const last = (await app.findElements('[data-testid="version"]')).at(-1);
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", duration: 0, origin: last, x: 0, y: 0 }] }]);
      await click(app, '[data-testid="version"]:last-child [data-testid="version-restore"]');
      assert.equal(await dialogTitle(app), "Restore this version?");
      await screenshot(app, "sidepanel-history-restore-question.png");
      await clickDialogButton(app, "Restore");
      await waitForToast(app, /The earlier version is restored/);
      // The file and the view hold the older content; the replaced content is a version of its own.
      assert.equal(qpdfAnnots(file).length, 0);
      await waitForPage(app, id);
      await waitFor(app, `document.querySelectorAll('[data-testid="version"]').length === 4`, 30000, "4 versions after the restore");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="version"]').dataset.reason`), "before_restore");
      const record = await app.execute(`return window.__tvDocuments().docs[0]`);
      assert.equal(record.dirty, false);
      await screenshot(app, "sidepanel-history.png");
      await showTab(app, "comments");
      await waitFor(app, `document.querySelector(".tv-panel-empty") && document.querySelector(".tv-panel-empty").textContent === "No annotations"`, 15000, "no annotations after the restore");
      await showTab(app, "history");
      await versionCount(4);

      // Deleting the newest version after a question.
      await dismissToasts(app);
      const first = await app.findElement('[data-testid="version"]');
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", duration: 0, origin: first, x: 0, y: 0 }] }]);
      await click(app, '[data-testid="version"]:first-child [data-testid="version-delete"]');
      assert.equal(await dialogTitle(app), "Delete this version?");
      await clickDialogButton(app, "Delete");
      await versionCount(3);
      const listed = await invoke(app, "list_versions", { path: file });
      assert.deepEqual(listed.v.map((v) => v.reason), ["before_save", "before_save", "before_save"]);

      // Show in the file manager: the opener is asked to reveal the file.
      await click(app, '[data-testid="reveal-file"]');
      const log = path.join(app.testDir, "opener.log");
      for (let i = 0; !fs.existsSync(log) || !fs.readFileSync(log, "utf8").includes(`reveal:${file}`); i++) {
        if (i > 200) assert.fail(`opener.log: ${fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "missing"}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    } finally {
      await app.stop();
    }
  });

  test("a restore holds the document: its view is covered, Ctrl+S answers that it is busy, and the view is clean only once it shows the file", async () => {
    const dir = tempDir("history-hold");
    const file = writeTextPdf(path.join(dir, "held.pdf"), [["Held text first line", "Second line", "Third line"]]);
    const app = await launch({ env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await showTab(app, "history");
      await markLine(app, id, 0, 0);
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 30000, "saved");
      await waitFor(app, `document.querySelectorAll('[data-testid="version"]').length === 1`, 30000, "the version of the file as it came");
      assert.equal(qpdfAnnots(file).length, 1);
      await dismissToasts(app);

      // The back end restores the file; the window hears of it only when the test lets it.
      await holdAnswers(app, "restore_version");
      const row = await app.findElement('[data-testid="version"]');
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", duration: 0, origin: row, x: 0, y: 0 }] }]);
      await click(app, '[data-testid="version-restore"]');
      await clickDialogButton(app, "Restore");
      await heldAnswers(app, "restore_version");
      assert.equal(qpdfAnnots(file).length, 0, "the file is restored");

      // Meanwhile no page is there to edit, and saving is refused instead of writing the old view over
      // the restored file.
      const view = `document.querySelector('[data-testid="document-view"][data-document-id="${id}"]')`;
      assert.ok(await app.execute(`return !!${view}.querySelector('[role="status"]') && !${view}.querySelector('.tv-page')`), "the view is covered");
      assert.ok(await app.execute(`return window.__tvDocuments().docs[0].processing > 0`), "the document is guarded");
      await screenshot(app, "sidepanel-history-restoring.png");
      await ctrlKey(app, "s");
      await waitForToast(app, /An operation is running; save when it has finished/);
      assert.equal(qpdfAnnots(file).length, 0, "nothing saved over the restored file");

      await releaseAnswers(app, "restore_version");
      await waitForToast(app, /The earlier version is restored/);
      await waitForPage(app, id);
      await waitFor(app, `window.__tvDocuments().docs[0].processing === 0`, 30000, "the guard released");
      const record = await app.execute(`return window.__tvDocuments().docs[0]`);
      assert.equal(record.dirty, false);
      assert.deepEqual(await app.execute(`return window.__tvAnnotations("${id}")`), [], "the view shows what the file holds");
      assert.equal(qpdfAnnots(file).length, 0);
    } finally {
      await app.stop();
    }
  });

  test("in Japanese: the tabs, the annotation list and the history fit the panel", async () => {
    const file = markedPdf(tempDir("sidepanel-ja"));
    const app = await launch({ env: { LANGUAGE: "ja_JP" } });
    try {
      await openThroughDialog(app, [file]);
      await waitForPage(app);
      const titles = await app.execute(`return [...document.querySelectorAll('[data-testid^="panel-tab-"]')].map((b) => b.title)`);
      assert.deepEqual(titles, ["ページ", "しおり", "注釈", "保存履歴", "計測一覧"]);
      await showTab(app, "comments");
      await waitFor(app, `document.querySelectorAll('[data-testid="comment"]').length === 7`, 15000, "seven annotations listed");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="comment"] .tv-panel-entry-kind').textContent`), "メモ・1 ページ");
      await screenshot(app, "sidepanel-annotations-ja.png");
      await showTab(app, "history");
      await waitFor(app, `document.querySelector('[data-testid="history-tab"] .tv-panel-empty')`, 15000, "the empty history");
      await screenshot(app, "sidepanel-history-ja.png");
    } finally {
      await app.stop();
    }
  });
});
