// End-to-end tests of recognising scanned pages in the real window: English and "auto" in the page,
// Japanese through the back end, and the runs that must leave the document as it was.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { clickDialogButton, ctrlKey, documents, openThroughDialog, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { writeScanPdf } from "./lib/scan_pdf.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  fs.writeFileSync(path.join(screenshotDir, name), await app.screenshot());
}

async function openScan(app, dir, name, pages, options) {
  const file = await writeScanPdf(app, path.join(dir, name), pages, options);
  await openThroughDialog(app, [file]);
  const id = (await documents(app)).view.id;
  await waitForPage(app, id);
  return { file, id };
}

// Opens the OCR dialog, picks the language and presses the button labelled `button`.
async function runOcr(app, language, button, screenshot = null) {
  const id = (await documents(app)).view.id;
  await (await app.findElement(`.tv-docview[data-document-id="${id}"] [data-testid="ocr-button"]`)).click();
  await waitFor(app, `document.querySelector(".tv-dialog select")`, 10000, "the OCR dialog");
  await (await app.findElement(`.tv-dialog select option[value="${language}"]`)).click();
  await waitFor(app, `document.querySelector(".tv-dialog select").value === "${language}"`, 5000, "the language chosen");
  if (screenshot) await saveScreenshot(app, screenshot);
  await clickDialogButton(app, button);
}

const doc = (id) => `window.__tvDocuments().docs.find((d) => d.id === "${id}")`;

describe("OCR in the window", () => {
  let app;
  let dir;
  before(async () => {
    app = await launch({ env: EN });
    dir = tempDir("ocr");
  });
  after(() => app?.stop());

  // First in the file: the profile has no remembered language yet.
  test("a fresh profile: Recognise with the list untouched reads with the automatic choice", async () => {
    const { id } = await openScan(app, dir, "scan-fresh.pdf", [["Untouched list reads"]]);
    await (await app.findElement(`.tv-docview[data-document-id="${id}"] [data-testid="ocr-button"]`)).click();
    await waitFor(app, `document.querySelector(".tv-dialog select")`, 10000, "the OCR dialog");
    const shown = await app.execute(`const s = document.querySelector(".tv-dialog select"); return s.options[s.selectedIndex].textContent`);
    assert.equal(shown, "Automatic (Mongolian and English)");
    await clickDialogButton(app, "Recognise");
    await waitFor(app, `document.querySelector('[data-testid="ocr-progress"]')`, 20000, "the progress box");
    await waitForToast(app, /^Recognised 1 page/);
    await waitFor(app, `!document.querySelector('[data-testid="ocr-progress"]') && ${doc(id)}.dirty`, 10000, "the run over, the document unsaved");
    assert.equal(await app.execute(`return localStorage.getItem("tavlendo.ocr.language.v1")`), "auto");
    await waitForPage(app, id);
    await (await app.findElement(`.tv-docview[data-document-id="${id}"] [data-testid="search-toggle"]`)).click();
    const query = await app.findElement(".tv-search-input");
    await query.sendKeys("Untouched");
    await waitFor(app, `/^1 of 1$/.test(document.querySelector('[data-testid="search-status"]').textContent)`, 20000, "the recognised word found");
    await query.sendKeys("\uE00C");
  });

  test("English in the page: the progress box, then search and pdftotext find the words", async () => {
    const { file, id } = await openScan(app, dir, "scan-en.pdf", [["Tavlendo reads paper"], ["second scanned page"]]);
    await runOcr(app, "en", "Recognise", "ocr-dialog-en.png");
    await waitFor(app, `document.querySelector('[data-testid="ocr-progress"]')`, 20000, "the progress box");
    await waitFor(app, `document.querySelector('.tv-docview[data-document-id="${id}"] [data-testid="ocr-button"]').disabled`, 5000, "the button disabled while running");
    await saveScreenshot(app, "ocr-progress-en.png");
    const toast = await waitForToast(app, /^Recognised 2 pages/);
    assert.match(toast, /Save to keep it in the file/);
    await waitFor(app, `!document.querySelector('[data-testid="ocr-progress"]') && ${doc(id)}.dirty`, 10000, "the run over, the document unsaved");
    await waitForPage(app, id);

    await (await app.findElement(`.tv-docview[data-document-id="${id}"] [data-testid="search-toggle"]`)).click();
    const query = await app.findElement(".tv-search-input");
    await query.sendKeys("paper");
    await waitFor(app, `/^1 of [12]$/.test(document.querySelector('[data-testid="search-status"]').textContent)`, 20000, "the recognised word found");
    await query.sendKeys("\uE00C");

    await ctrlKey(app, "s");
    await waitForToast(app, /^Saved scan-en\.pdf/);
    await waitFor(app, `!${doc(id)}.dirty`, 10000, "the document saved");
    const text = execFileSync("pdftotext", [file, "-"]).toString();
    assert.match(text, /paper/);
    assert.match(text, /scanned/);
  });

  test("\"auto\" reads with Mongolian and English together", async () => {
    const { id } = await openScan(app, dir, "scan-auto.pdf", [["Mongolian and English"]]);
    await runOcr(app, "auto", "Recognise");
    await waitForToast(app, /^Recognised 1 page/);
    await waitFor(app, `${doc(id)}.dirty`, 10000, "the document unsaved");
  });

  test("Japanese through the back end: the progress box counts the pages", async () => {
    const { id } = await openScan(app, dir, "scan-ja.pdf", [["日本語の文書です"], ["二ページ目の文字"]], { font: '56px "Noto Sans JP"' });
    await runOcr(app, "ja", "Recognise");
    await waitFor(app, `/^Page [0-2] of 2$/.test(document.querySelector('[data-testid="ocr-progress-line"]')?.textContent)`, 60000, "the page count in the progress box");
    await saveScreenshot(app, "ocr-progress-ja-backend.png");
    await waitForToast(app, /^Recognised 2 pages/);
    await waitFor(app, `${doc(id)}.dirty`, 10000, "the document unsaved");
  });

  test("a cancel during an in-page run leaves the document unchanged", async () => {
    const { id } = await openScan(app, dir, "scan-cancel.pdf", [["first page"], ["second page"], ["third page"]]);
    await runOcr(app, "en", "Recognise");
    await waitFor(app, `document.querySelector('[data-testid="ocr-cancel"]')`, 20000, "the cancel link");
    await (await app.findElement('[data-testid="ocr-cancel"]')).click();
    await waitForToast(app, /^Text recognition failed: Cancelled$/);
    const record = await app.execute(`return ${doc(id)}`);
    assert.equal(record.dirty, false);
    assert.equal(record.renderRevision, 0);
  });

  test("an annotation made during a run ends it, and the annotation stays", async () => {
    const { id } = await openScan(app, dir, "scan-edit.pdf", [["edited while reading"], ["another page"], ["a third page"]]);
    await runOcr(app, "en", "Recognise");
    // Once the pages are being read (the document's bytes were taken before).
    await waitFor(app, `/^Page [0-2] of 3$/.test(document.querySelector('[data-testid="ocr-progress-line"]')?.textContent)`, 30000, "the pages being read");
    await app.execute(`window.__tvOcrTest.highlight(${JSON.stringify(id)})`);
    await waitForToast(app, /^Text recognition failed: The document was changed while reading/);
    const record = await app.execute(`return ${doc(id)}`);
    assert.equal(record.dirty, true);
    assert.equal(record.renderRevision, 0);
    assert.deepEqual(await app.execute(`return window.__tvAnnotations(${JSON.stringify(id)})`), [9]);
  });

  test("reading every page refuses a page that has text", async () => {
    const file = writeTextPdf(path.join(dir, "text.pdf"), [["Some real text"]]);
    await openThroughDialog(app, [file]);
    const id = (await documents(app)).view.id;
    await waitForPage(app, id);
    await runOcr(app, "en", "Read every page");
    await waitForToast(app, /^Text recognition failed: A page already has text/);
    assert.equal(await app.execute(`return ${doc(id)}.dirty`), false);
  });
});
