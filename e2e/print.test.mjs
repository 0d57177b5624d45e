// Printing in the real window: the range dialog, the pages the shell's print operation draws (the test
// mode exports them to print-<n>.pdf and keeps the bytes it received as print-<n>.in.pdf), a
// document that needs a password, and a one-page document that prints at once.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { pageCount, pageTexts, saveScreenshot } from "./lib/pages.mjs";
import { ctrlKey, documents, openThroughDialog, waitFor, waitForPage } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };

// Waits for the n-th print of the test folder to be complete.
async function waitForPrint(app, n) {
  const out = path.join(app.testDir, `print-${n}.pdf`);
  const started = Date.now();
  while (!fs.existsSync(out)) {
    if (Date.now() - started > 60000) throw new Error(`print-${n}.pdf never appeared`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { out, input: path.join(app.testDir, `print-${n}.in.pdf`) };
}

const tenPages = (dir) =>
  writeTextPdf(path.join(dir, "ten.pdf"), Array.from({ length: 10 }, (_, i) => [`Page number ${i + 1}`]));

async function openPrintDialog(app) {
  await (await app.findElement('[data-testid="print"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="print-range-dialog"]')`, 10000, "the print range dialog");
}

async function typeRange(app, text) {
  const field = await app.findElement('[data-testid="print-range-text"]');
  await field.click();
  const current = await field.property("value");
  await field.sendKeys("\uE003".repeat(String(current).length) + text);
  await waitFor(app, `document.querySelector('[data-testid="print-range-text"]').value === ${JSON.stringify(text)}`, 10000, `the range ${text} typed`);
}

describe("printing", () => {
  test("pages 1-3, 5 of ten are printed in order; a bad range shows the error line with the field focused", async () => {
    const home = tempDir("print");
    const file = tenPages(home);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      await waitForPage(app);

      await openPrintDialog(app);
      await typeRange(app, "5-3");
      await (await app.findElement('[data-testid="print-range-submit"]')).click();
      const error = await waitFor(app, `document.querySelector('[data-testid="print-range-error"]')?.textContent`, 10000, "the error line");
      assert.match(error, /5-3/);
      assert.equal(await app.execute(`return document.activeElement === document.querySelector('[data-testid="print-range-text"]')`), true);
      await saveScreenshot(app, "print-range-error.png");
      assert.equal(fs.existsSync(path.join(app.testDir, "print-1.in.pdf")), false, "nothing was printed");

      await typeRange(app, "1-3, 5");
      await waitFor(app, `!document.querySelector('[data-testid="print-range-error"]')`, 10000, "typing clears the error line");
      await saveScreenshot(app, "print-range-dialog.png");
      await (await app.findElement('[data-testid="print-range-submit"]')).click();
      const { out, input } = await waitForPrint(app, 1);
      await waitFor(app, `!document.querySelector('[data-testid="print"]').disabled`, 30000, "the print button ready again");
      assert.equal(pageCount(out), 4);
      assert.deepEqual(pageTexts(input), ["Page number 1", "Page number 2", "Page number 3", "Page number 5"]);
      assert.equal((await documents(app)).docs[0].dirty, false, "printing changes nothing");

      // Escape cancels the dialog; Ctrl+P opens it again.
      await ctrlKey(app, "p");
      await waitFor(app, `document.querySelector('[data-testid="print-range-dialog"]')`, 10000, "the dialog by Ctrl+P");
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="print-range-dialog"]')`, 10000, "the dialog closed by Escape");
    } finally {
      await app.stop();
    }
  });

  test("a document with a password prints", async () => {
    const home = tempDir("print-password");
    const plain = tenPages(home);
    const locked = path.join(home, "locked.pdf");
    execFileSync("qpdf", ["--encrypt", "user-pw", "owner-pw", "256", "--", plain, locked]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [locked]);
      const field = await app.findElement('[data-testid="password-form"] input[type="password"]');
      await field.sendKeys("user-pw\uE007");
      await waitForPage(app);
      await openPrintDialog(app);
      await typeRange(app, "2, 9-10");
      await (await app.findElement('[data-testid="print-range-submit"]')).click();
      const { out, input } = await waitForPrint(app, 1);
      assert.equal(pageCount(out), 3);
      assert.deepEqual(pageTexts(input), ["Page number 2", "Page number 9", "Page number 10"]);
    } finally {
      await app.stop();
    }
  });

  test("a one-page document prints at once", async () => {
    const home = tempDir("print-single");
    const single = writeTextPdf(path.join(home, "single.pdf"), [["Only page"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [single]);
      await waitForPage(app);
      await (await app.findElement('[data-testid="print"]')).click();
      const { out, input } = await waitForPrint(app, 1);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="print-range-dialog"]') === null`), true, "no dialog for one page");
      assert.equal(pageCount(out), 1);
      assert.deepEqual(pageTexts(input), ["Only page"]);
    } finally {
      await app.stop();
    }
  });

  test("printing from the page organizer applies its pending changes first", async () => {
    const home = tempDir("print-pending");
    const file = tenPages(home);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      await waitForPage(app);
      await (await app.findElement('[data-testid="mode-pages"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 10`, 20000, "ten cells");
      await (await app.findElement('[data-testid="organizer-cell"] .tv-organizer-caption')).click();
      await app.pressKeys(["\uE017"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 9`);
      await ctrlKey(app, "p");
      await waitFor(app, `document.querySelector('[data-testid="print-range-dialog"]')`, 30000, "the range dialog after applying");
      assert.equal((await documents(app)).docs[0].pageCount, 9);
      await typeRange(app, "1-2");
      await (await app.findElement('[data-testid="print-range-submit"]')).click();
      const { input } = await waitForPrint(app, 1);
      assert.deepEqual(pageTexts(input), ["Page number 2", "Page number 3"]);
    } finally {
      await app.stop();
    }
  });
});
