// Replacing a line of page text in the real window: the old text removed, the new drawn by the back end;
// a replacement that fails leaves the document as it was.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { saveScreenshot } from "./lib/pages.mjs";
import { ctrlKey, documents, invoke, openThroughDialog, selectLine, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };

async function openEditor(app, id) {
  await selectLine(app, id, 0, 0, 14);
  await (await app.findElement('[data-testid="edit-text"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="text-edit-dialog"]')`, 10000, "the text-edit dialog");
  return waitFor(app, `document.querySelector('[data-testid="text-edit-text"]').value`, 10000, "the selected text");
}

async function typeReplacement(app, text) {
  const field = await app.findElement('[data-testid="text-edit-text"]');
  const current = await field.property("value");
  await field.sendKeys("\uE003".repeat(current.length + 2) + text);
  await waitFor(app, `document.querySelector('[data-testid="text-edit-text"]').value === ${JSON.stringify(text)}`, 10000, "the new text typed");
}

describe("editing a line of text", () => {
  test("one line replaced: the old text gone, the new found, the other line kept", async () => {
    const home = tempDir("text-edit");
    const file = writeTextPdf(path.join(home, "letter.pdf"), [["Hello Tavlendo", "alpha beta"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      const selected = await openEditor(app, id);
      assert.match(selected, /Hello Tavlendo/);
      // The font list is the palette's picker: faces in groups, office faces only when installed
      // (whichever they are on this machine).
      const office = { "HGRSMP.TTF": "hgmaru", "HGRSGU.TTC": "hgsoei", "HGRSKP.TTF": "hgkaisho", "HGRGY.TTC": "hggyosho" };
      const presentFiles = await invoke(app, "fonts_present", { files: Object.keys(office) });
      assert.ok(Array.isArray(presentFiles.v), `fonts_present answered ${JSON.stringify(presentFiles)}`);
      const installed = Object.values(office).filter((_, i) => presentFiles.v[i] === true);
      await waitFor(app, `document.querySelector('[data-testid="text-edit-font"] optgroup')`, 10000, "the grouped font picker");
      const groups = await app.execute(`return [...document.querySelectorAll('[data-testid="text-edit-font"] optgroup')].map((g) => ({ label: g.label, keys: [...g.querySelectorAll('option')].map((o) => o.value) }))`);
      assert.deepEqual(groups.map((g) => g.label), installed.length ? ["Basic", "Japanese fonts", "Office"] : ["Basic", "Japanese fonts"]);
      assert.deepEqual(groups[0].keys, ["gothic", "gothicBold", "mincho", "minchoBold"]);
      assert.equal(groups[1].keys.length, 8);
      const listedOffice = groups.slice(2).flatMap((g) => g.keys);
      assert.deepEqual(listedOffice, installed, "office faces listed exactly when installed");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="text-edit-font"]').value`), "gothic");
      // The size field starts at 12; the button offers the original 24 pt.
      const original = await app.findElement('[data-testid="text-edit-original-size"]');
      assert.match(await original.text(), /24pt/);
      await original.click();
      await waitFor(app, `document.querySelector('[data-testid="text-edit-size"]').value === "24"`, 10000, "the original size");
      await typeReplacement(app, "Greetings");
      await saveScreenshot(app, "text-edit-dialog.png");
      await (await app.findElement('[data-testid="text-edit-apply"]')).click();
      await waitForToast(app, /The text was replaced/);
      await waitFor(app, `!document.querySelector('[data-testid="text-edit-dialog"]') && window.__tvDocuments().docs[0].dirty && window.__tvDocuments().docs[0].processing === 0`, 30000, "the replaced document");
      await waitForPage(app);
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");
      const text = execFileSync("pdftotext", [file, "-"]).toString();
      assert.match(text, /Greetings/);
      assert.doesNotMatch(text, /Hello|Tavlendo/);
      assert.match(text, /alpha beta/);
    } finally {
      await app.stop();
    }
  });

  test("a replacement that fails (a document with a password) leaves the old text and the clean state", async () => {
    const home = tempDir("text-edit-fail");
    const plain = writeTextPdf(path.join(home, "plain.pdf"), [["Hello Tavlendo", "alpha beta"]]);
    const locked = path.join(home, "locked.pdf");
    execFileSync("qpdf", ["--encrypt", "user-pw", "owner-pw", "256", "--", plain, locked]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [locked]);
      await (await app.findElement('[data-testid="password-form"] input[type="password"]')).sendKeys("user-pw\uE007");
      const id = await waitForPage(app);
      await openEditor(app, id);
      await typeReplacement(app, "Greetings");
      await (await app.findElement('[data-testid="text-edit-apply"]')).click();
      await waitForToast(app, /Could not replace the text/);
      await waitFor(app, `window.__tvDocuments().docs[0].processing === 0 && !window.__tvDocuments().docs[0].replacing`, 30000, "the document restored");
      await waitFor(app, `document.querySelector('[data-testid="text-edit-text"]')?.value === "Greetings"`, 10000, "the dialog open again with what was typed");
      assert.equal((await documents(app)).docs[0].dirty, false, "the dirty flag as it was");
      await waitForPage(app);
      // The old line is still there: the selection reads it again.
      await (await app.findElement('[data-testid="text-edit-cancel"]')).click();
      await waitFor(app, `!document.querySelector('[data-testid="text-edit-dialog"]')`);
      assert.match(await openEditor(app, id), /Hello Tavlendo/);
    } finally {
      await app.stop();
    }
  });
});
