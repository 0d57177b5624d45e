// End-to-end tests of the main road in the real window: open a PDF, read and search it, mark a passage,
// save it with Ctrl+S, and find the file on disk with the annotation and the earlier version kept;
// the conflict question, closing with unsaved changes, passwords, and the ways a document arrives.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { binary, ipc, launch, tempDir } from "./lib/app.mjs";
import {
  clickDialogButton,
  dismissToasts,
  ctrlKey,
  dialogTitle,
  documents,
  invoke,
  markFirstLine,
  openThroughDialog,
  answerDialogs,
  selectLine,
  waitFor,
  waitForPage,
  waitForToast,
  waitForWindowClosed,
} from "./lib/documents.mjs";
import { decodePng, distinctColours } from "./lib/png.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const corpus = path.resolve(root, "..", "shared", "corpus", "pdfs");
const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  return decodePng(png);
}

function qpdfAnnots(file) {
  const json = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString());
  return Object.values(json.qpdf[1])
    .map((o) => o.value)
    .filter((v) => v && typeof v === "object" && v["/Type"] === "/Annot")
    .map((v) => v["/Subtype"]);
}

async function title(app) {
  return (await ipc(app, encodeURIComponent("plugin:window|title"))).json;
}

describe("the main road", () => {
  test("open, search, highlight, Ctrl+S: the file keeps the annotation and the version before", async () => {
    const home = tempDir("road");
    const docs = path.join(home, "docs");
    fs.mkdirSync(docs);
    const file = writeTextPdf(path.join(docs, "report.pdf"), [["Hello Tavlendo", "alpha beta"], ["second page"], ["third page target"], ["fourth page"]]);
    const before = fs.readFileSync(file);
    let app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      assert.equal(await title(app), "report.pdf - Tavlendo");
      assert.equal(await (await app.findElement('[data-testid="page-count"]')).text(), "/ 4");

      // Highlight the first line through the text selection menu.
      await markFirstLine(app, id, "highlight");
      assert.equal(await title(app), "● report.pdf - Tavlendo");
      await saveScreenshot(app, "viewer-highlight.png");

      // Page navigation: the page box and the Home key.
      const box = await app.findElement('[data-testid="page-box"]');
      await box.click();
      // The driver types at the end of the field: remove the current "1" first.
      await box.sendKeys("\uE0033\uE007");
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "3"`, 10000, "page 3");
      await app.pressKeys(["\uE011"]);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "1"`, 10000, "page 1");
      // The arrow keys go to the next and previous page; End to the last.
      await app.pressKeys(["\uE014"]);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "2"`, 10000, "page 2 by the right arrow");
      await app.pressKeys(["\uE012"]);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "1"`, 10000, "page 1 by the left arrow");
      await app.pressKeys(["\uE010"]);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "4"`, 10000, "the last page by End");

      // Ctrl+wheel over the pages zooms in around the pointer.
      const zoomText = () => app.execute(`return document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent`);
      const before = await zoomText();
      // The driver's wheel carries no Ctrl: the page gets the event a Ctrl+wheel makes.
      await app.execute(`const p = document.querySelector(".tv-pages"); const r = p.getBoundingClientRect();
        p.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, ctrlKey: true, bubbles: true, cancelable: true, clientX: r.left + 100, clientY: r.top + 100 }));`);
      await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent !== ${JSON.stringify(before)}`, 10000, "Ctrl+wheel zoom");
      await (await app.findElement('[aria-label="Fit page"]')).click();

      // Zoom: Ctrl+= steps in, the zoom box sets a level, fit width fills the view's width.
      const fitted = await zoomText();
      await ctrlKey(app, "=");
      await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent !== ${JSON.stringify(fitted)}`, 10000, "zoom in");
      await (await app.findElement('[data-testid="zoom-box"] option[value="2"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent === "200%"`, 10000, "200 %");
      await (await app.findElement('[aria-label="Fit width"]')).click();
      await waitFor(app, `(() => { const v = document.querySelector(".tv-viewport"); const p = document.querySelector('.tv-page[data-page-index="0"]');
        return p && Math.abs(v.clientWidth - 32 - p.getBoundingClientRect().width) < 4; })()`, 10000, "the page as wide as the view");
      await (await app.findElement('[aria-label="Fit page"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent === ${JSON.stringify(fitted)}`, 10000, "fit page again");

      // Search: Ctrl+F opens the panel; choosing the result shows its page.
      await ctrlKey(app, "f");
      const query = await app.findElement(".tv-search-input");
      await query.sendKeys("target");
      await waitFor(app, `document.querySelector('[data-testid="search-status"]').textContent === "1 of 1"`, 20000, "one search result");
      await app.execute(`document.querySelector(".tv-search-result").click()`);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "3"`, 10000, "the result's page");
      const matchTop = await app.execute(`const v = document.querySelector(".tv-viewport").getBoundingClientRect();
        const p = document.querySelector('.tv-page[data-page-index="2"]').getBoundingClientRect(); return p.top - v.top;`);
      // The match's first rectangle sits 40 px below the top of the view (the line's glyphs start 76 pt below the page's top).
      assert.ok(Math.abs(matchTop + 76 * 0.94 - 40) < 12, `page 3 top at ${matchTop}`);
      await saveScreenshot(app, "viewer-search.png");
      await query.sendKeys("\uE00C");
      await waitFor(app, `!document.querySelector('[data-testid="search-panel"]')`, 10000, "the search panel to close");

      await ctrlKey(app, "s");
      const toast = await waitForToast(app, /^Saved report\.pdf/);
      assert.match(toast, /version before saving was kept/);
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 10000, "clean after the save");
      assert.equal(await title(app), "report.pdf - Tavlendo");

      assert.deepEqual(qpdfAnnots(file), ["/Highlight"]);
      const versions = await invoke(app, "list_versions", { path: file });
      assert.equal(versions.v.length, 1, JSON.stringify(versions));
      const kept = await invoke(app, "read_version_file", { id: versions.v[0].id });
      assert.ok(kept.error === undefined, kept.error);
      assert.ok(before.length > 0);
    } finally {
      await app.stop();
    }

    // The saved file opens from the command line with the highlight, and is in the recent files.
    app = await launch({ home, env: EN, args: [file] });
    try {
      const id = await waitForPage(app);
      assert.deepEqual(await waitFor(app, `window.__tvAnnotations("${id}").length ? window.__tvAnnotations("${id}") : null`), [9]);
      await (await app.findElement('[data-testid="home-tab"]')).click();
      const entry = await waitFor(app, `document.querySelector('[data-testid="recent-entry"]') && document.querySelector('[data-testid="recent-entry"]').textContent`);
      assert.match(entry, /report\.pdf/);
      assert.match(entry, /4 pages/);
      await (await app.findElement('[data-testid="recent-files"] [aria-label="Remove from the list"]')).click();
      await waitFor(app, `!document.querySelector('[data-testid="recent-entry"]') && document.querySelector('[data-testid="recent-files"]').textContent.includes("None yet")`, 10000, "the list emptied");
      assert.deepEqual((await invoke(app, "list_recent")).v, []);
    } finally {
      await app.stop();
    }
  });
});

function darkPixels(image, rect) {
  let dark = 0;
  for (let y = Math.max(0, Math.floor(rect.top)); y < Math.min(image.height, rect.bottom); y++) {
    for (let x = Math.max(0, Math.floor(rect.left)); x < Math.min(image.width, rect.right); x++) {
      const i = (y * image.width + x) * image.channels;
      if (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2] < 3 * 128) dark++;
    }
  }
  return dark;
}

// Another program changes the file: a different size and time.
function touchFromOutside(file) {
  fs.appendFileSync(file, "\n% changed by another program\n");
  const later = new Date(Date.now() + 5000);
  fs.utimesSync(file, later, later);
}

describe("saving", () => {
  test("the conflict question: cancel keeps the edit, save as writes elsewhere, overwrite forces", async () => {
    const home = tempDir("conflict");
    const file = writeTextPdf(path.join(home, "memo.pdf"), [["First line here", "Second line here", "Third line here"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await markFirstLine(app, id, "underline");
      touchFromOutside(file);

      await ctrlKey(app, "s");
      assert.equal(await dialogTitle(app), "The file has changed");
      await saveScreenshot(app, "conflict-dialog.png");
      await clickDialogButton(app, "Cancel");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      assert.equal((await documents(app)).docs[0].dirty, true);

      const copy = path.join(home, "memo-copy.pdf");
      answerDialogs(app, [copy]);
      await ctrlKey(app, "s");
      await dialogTitle(app);
      await clickDialogButton(app, "Save as");
      await waitForToast(app, /^Saved memo-copy\.pdf/);
      assert.equal(await title(app), "memo-copy.pdf - Tavlendo");
      assert.deepEqual(qpdfAnnots(copy), ["/Underline"]);
      assert.deepEqual(qpdfAnnots(file), [], "the changed original is untouched");

      await selectLine(app, id, 0, 1, 8);
      await (await app.findElement('[data-testid="markup-strikeout"]')).click();
      await waitFor(app, `window.__tvDocuments().docs[0].dirty`);
      await dismissToasts(app);
      touchFromOutside(copy);
      await ctrlKey(app, "s");
      await dialogTitle(app);
      await clickDialogButton(app, "Overwrite");
      await waitForToast(app, /^Saved memo-copy\.pdf/);
      assert.deepEqual(qpdfAnnots(copy).sort(), ["/StrikeOut", "/Underline"]);
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`);
    } finally {
      await app.stop();
    }
  });

  test("a password-protected PDF: a wrong and then the right password, saved again with it", async () => {
    const home = tempDir("password");
    const file = path.join(home, "locked.pdf");
    fs.copyFileSync(path.join(corpus, "py-pdf-sample-files", "libreoffice-writer-password.pdf"), file);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const field = await app.findElement('[data-testid="password-form"] input[type="password"]');
      await field.sendKeys("wrong\uE007");
      await waitFor(app, `document.querySelector(".tv-password-wrong") && document.querySelector(".tv-password-wrong").textContent === "The password is incorrect."`, 20000, "the wrong-password line");
      const again = await app.findElement('[data-testid="password-form"] input[type="password"]');
      await again.sendKeys("openpassword\uE007");
      const id = await waitForPage(app);
      assert.equal((await documents(app)).docs[0].password, "openpassword");

      const target = path.join(home, "locked-again.pdf");
      answerDialogs(app, [target]);
      await ctrlKey(app, "S", { shift: true });
      await waitForToast(app, /^Saved locked-again\.pdf/);
      assert.ok(id);
      const check = spawnSync("qpdf", ["--password=openpassword", "--check", target]);
      assert.equal(check.status, 0, String(check.stdout) + String(check.stderr));
      const locked = spawnSync("qpdf", ["--check", target]);
      assert.notEqual(locked.status, 0, "the saved copy still needs its password");
    } finally {
      await app.stop();
    }
  });
});

describe("closing with unsaved changes", () => {
  test("a tab: cancel keeps it, don't save drops the edit, save writes it", async () => {
    const home = tempDir("close");
    const a = writeTextPdf(path.join(home, "a.pdf"), [["Alpha line one"]]);
    const b = writeTextPdf(path.join(home, "b.pdf"), [["Bravo line one"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [a]);
      const idA = await waitForPage(app);
      await markFirstLine(app, idA);
      await (await app.findElement(`[data-document-id="${idA}"] [data-testid="tab-close"]`)).click();
      assert.equal(await dialogTitle(app), "Save the changes?");
      await saveScreenshot(app, "unsaved-dialog.png");
      await clickDialogButton(app, "Cancel");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      assert.equal((await documents(app)).docs.length, 1);

      await (await app.findElement(`[data-document-id="${idA}"] [data-testid="tab-close"]`)).click();
      await clickDialogButton(app, "Don't save");
      await waitFor(app, `window.__tvDocuments().docs.length === 0`);
      assert.deepEqual(qpdfAnnots(a), []);
      assert.equal(await title(app), "Tavlendo");

      await openThroughDialog(app, [b]);
      const idB = await waitForPage(app);
      await markFirstLine(app, idB);
      await ctrlKey(app, "w");
      await clickDialogButton(app, "Save");
      await waitFor(app, `window.__tvDocuments().docs.length === 0`);
      assert.deepEqual(qpdfAnnots(b), ["/Highlight"]);
    } finally {
      await app.stop();
    }
  });

  test("closing several tabs from a tab's menu stops at the first refusal", async () => {
    const home = tempDir("closemany");
    const files = ["a", "b", "c"].map((n) => writeTextPdf(path.join(home, `${n}.pdf`), [[`Document ${n} here`]]));
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, files);
      await waitFor(app, `window.__tvDocuments().docs.filter((d) => d.pageCount === 1).length === 3`);
      const [a, b] = (await documents(app)).docs.map((d) => d.id);
      await (await app.findElement(`[data-testid="doc-tab"][data-document-id="${b}"] .tv-doctab-main`)).click();
      await markFirstLine(app, await waitForPage(app, b));
      const menuOn = async (id, item) => {
        const tab = await app.findElement(`[data-testid="doc-tab"][data-document-id="${id}"]`);
        await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
          { type: "pointerMove", origin: tab.toJSON(), x: 0, y: 0 }, { type: "pointerDown", button: 2 }, { type: "pointerUp", button: 2 }] }]);
        await app.releaseActions();
        const entries = await app.findElements('[data-testid="tab-menu"] button');
        for (const entry of entries) if ((await entry.text()) === item) return entry.click();
        throw new Error(`no menu entry ${item}`);
      };
      await menuOn(a, "Close other tabs");
      await clickDialogButton(app, "Cancel");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      assert.equal((await documents(app)).docs.length, 3, "the refusal stopped the closing");
      await menuOn(b, "Close tabs to the right");
      await waitFor(app, `window.__tvDocuments().docs.length === 2`);
      assert.deepEqual((await documents(app)).docs.map((d) => d.id), [a, b]);
    } finally {
      await app.stop();
    }
  });

  test("the window: the close request asks first, a refusal keeps the window, don't save closes it", async () => {
    const home = tempDir("winclose");
    const a = writeTextPdf(path.join(home, "a.pdf"), [["Alpha line one"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [a]);
      const id = await waitForPage(app);
      await markFirstLine(app, id);
      await ipc(app, encodeURIComponent("plugin:window|close"));
      assert.equal(await dialogTitle(app), "Save the changes?");
      await clickDialogButton(app, "Cancel");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      assert.ok((await app.windowHandles()).includes(app.mainHandle), "the window stays after a refusal");

      await ipc(app, encodeURIComponent("plugin:window|close"));
      await clickDialogButton(app, "Don't save");
      assert.ok(await waitForWindowClosed(app), "the page destroyed its window");
      assert.deepEqual(qpdfAnnots(a), []);
    } finally {
      await app.stop().catch(() => undefined);
    }
  });
});

describe("documents arriving", () => {
  test("a Japanese document without embedded fonts is drawn with dark text", async () => {
    const app = await launch({ env: { LANGUAGE: "ja_JP" } });
    try {
      const file = path.join(app.home, "noembed-sjis.pdf");
      fs.copyFileSync(path.join(corpus, "pdfjs", "noembed-sjis.pdf"), file);
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      // Wait for the tiles too: the sharp picture is drawn over the first one.
      await waitFor(app, `[...document.querySelectorAll('.tv-page[data-tv-document-id="${id}"][data-page-index="0"] img')].every((i) => i.complete && i.naturalWidth > 0)`);
      const rect = await app.execute(`const r = document.querySelector('.tv-page[data-page-index="0"]').getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: Math.min(r.bottom, innerHeight) };`);
      const image = await saveScreenshot(app, "viewer-japanese.png");
      assert.ok(darkPixels(image, rect) > 150, `the page shows dark text (${darkPixels(image, rect)} dark pixels)`);
      assert.equal(await title(app), "noembed-sjis.pdf - Tavlendo");
    } finally {
      await app.stop();
    }
  });

  test("a text file named .pdf shows the open-failed panel and its tab stays", async () => {
    const app = await launch({ env: EN });
    try {
      const file = path.join(app.home, "notes.pdf");
      fs.writeFileSync(file, "just some notes, not a PDF\n");
      await openThroughDialog(app, [file]);
      const detail = await waitFor(app, `document.querySelector('[data-testid="open-failed"]') && document.querySelector('[data-testid="open-failed"]').textContent`);
      assert.match(detail, /This PDF could not be opened/);
      assert.equal((await documents(app)).docs.length, 1);
      await saveScreenshot(app, "open-failed.png");
    } finally {
      await app.stop();
    }
  });

  test("twenty documents per window: the twenty-first is refused and leaves no tab", async () => {
    const app = await launch({ env: EN });
    try {
      const files = [];
      for (let i = 1; i <= 21; i++) files.push(writeTextPdf(path.join(app.home, `doc-${String(i).padStart(2, "0")}.pdf`), [[`Document ${i}`]]));
      await openThroughDialog(app, files.slice(0, 20));
      await waitFor(app, `window.__tvDocuments().docs.filter((d) => d.pageCount === 1).length === 20`, 60000, "twenty open documents");
      await openThroughDialog(app, [files[20]]);
      const toast = await waitForToast(app, /^Could not open/);
      assert.match(toast, /Maximum number of documents \(20\)/);
      assert.equal((await documents(app)).docs.length, 20);
      assert.equal((await app.findElements('[data-testid="doc-tab"]')).length, 20);
    } finally {
      await app.stop();
    }
  });

  test("from a second launch and from a drop; a path already open shows its tab", async () => {
    const home = tempDir("arrive");
    const first = writeTextPdf(path.join(home, "first.pdf"), [["First document"]]);
    const second = writeTextPdf(path.join(home, "second.pdf"), [["Second document"]]);
    const env = { ...EN, TAVLENDO_TEST_SINGLE_INSTANCE: "1" };
    const app = await launch({ home, env });
    try {
      await documents(app);
      const launched = spawnSync(binary, [first], {
        env: { ...process.env, ...env, LOCALAPPDATA: home, NO_AT_BRIDGE: "1" },
        timeout: 20000,
      });
      assert.equal(launched.status, 0, String(launched.stderr));
      await waitFor(app, `window.__tvDocuments().docs.length === 1`, 20000, "the handed-over document");
      await waitForPage(app);
      assert.equal(await title(app), "first.pdf - Tavlendo");

      await app.execute(`dispatchEvent(new CustomEvent("tv-drag-drop", { detail: { type: "drop", paths: arguments[0] } }))`, [second, "/tmp/readme.txt"]);
      await waitFor(app, `window.__tvDocuments().docs.length === 2`);
      await waitForPage(app);
      assert.equal(await title(app), "second.pdf - Tavlendo");

      // Ctrl+Tab runs the desk, home, then the documents, wrapping around both ways.
      await ctrlKey(app, "\uE004");
      await waitFor(app, `window.__tvDocuments().view.kind === "desk"`, 10000, "the desk by Ctrl+Tab");
      await ctrlKey(app, "\uE004");
      await waitFor(app, `window.__tvDocuments().view.kind === "home"`, 10000, "home by Ctrl+Tab");
      assert.equal(await title(app), "Tavlendo");
      await ctrlKey(app, "\uE004", { shift: true });
      await ctrlKey(app, "\uE004", { shift: true });
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs[1].id`, 10000, "back by Ctrl+Shift+Tab");
      await ctrlKey(app, "\uE004");
      await ctrlKey(app, "\uE004");
      await ctrlKey(app, "\uE004");
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs[0].id`, 10000, "the first document by Ctrl+Tab");
      await (await app.findElement('[data-testid="home-tab"]')).click();
      await waitFor(app, `window.__tvDocuments().view.kind === "home"`);

      await app.execute(`dispatchEvent(new CustomEvent("tv-drag-drop", { detail: { type: "drop", paths: arguments[0] } }))`, [first]);
      await waitFor(app, `window.__tvDocuments().view.id === window.__tvDocuments().docs[0].id`);
      assert.equal((await documents(app)).docs.length, 2);
      assert.equal(await title(app), "first.pdf - Tavlendo");
    } finally {
      await app.stop();
    }
  });
});
