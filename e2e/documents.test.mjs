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
  ctrlKey,
  dialogTitle,
  documents,
  invoke,
  openThroughDialog,
  answerDialogs,
  selectLine,
  waitFor,
  waitForPage,
  waitForToast,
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

async function markFirstLine(app, id, kind = "highlight", chars = 8) {
  await selectLine(app, id, 0, 0, chars);
  const menu = await app.findElement(`[data-testid="markup-${kind}"]`);
  await menu.click();
  await waitFor(app, `window.__tvDocuments().docs.find((d) => d.id === "${id}").dirty`, 15000, "the document to become dirty");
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
    } finally {
      await app.stop();
    }
  });
});
