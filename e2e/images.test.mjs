// Images handed to the program become one combined unsaved document, opened before the other files;
// its "save as" proposes the first image's folder.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, documents, answerDialogs, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { decodePng, solidPng } from "./lib/png.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

function dialogLog(app) {
  const file = path.join(app.testDir, "dialogs.log");
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l));
}

describe("images", () => {
  test("three images and a PDF on the command line: one combined unsaved document first, then the PDF", async () => {
    const home = tempDir("images");
    const shots = path.join(home, "shots");
    const photos = path.join(home, "photos");
    fs.mkdirSync(shots);
    fs.mkdirSync(photos);
    // Sorted by file name (numbers by value), scan1 comes first although it lives in another folder.
    const scan1 = path.join(shots, "scan1.png");
    const scan2 = path.join(photos, "scan2.png");
    const scan10 = path.join(photos, "scan10.png");
    fs.writeFileSync(scan1, solidPng(160, 120, [220, 40, 40, 255]));
    fs.writeFileSync(scan2, solidPng(120, 160, [40, 160, 60, 255]));
    fs.writeFileSync(scan10, solidPng(160, 120, [40, 60, 220, 255]));
    const pdf = writeTextPdf(path.join(home, "report.pdf"), [["Report page"]]);

    const app = await launch({ home, env: EN, args: [scan10, pdf, scan2, scan1] });
    try {
      await waitFor(app, `window.__tvDocuments && window.__tvDocuments().docs.length === 2 && window.__tvDocuments().docs.every((d) => d.pageCount !== null)`, 60000, "both documents loaded");
      const { docs } = await documents(app);
      assert.deepEqual(
        docs.map((d) => [d.name, d.path, d.dirty, d.pageCount, d.suggestedDir]),
        [
          ["scan1.pdf", null, true, 3, shots],
          ["report.pdf", pdf, false, 1, null],
        ],
      );
      await waitForToast(app, /^Made one PDF of the images \(images: 3, pages: 3\)/);

      // The combined document shown: its first page is the red image.
      await (await app.findElements('[data-testid="doc-tab"]'))[0].click();
      await waitForPage(app, docs[0].id);
      fs.mkdirSync(screenshotDir, { recursive: true });
      const png = await app.screenshot();
      fs.writeFileSync(path.join(screenshotDir, "images-combined.png"), png);
      const shot = decodePng(png);
      const rect = await app.execute(`const r = document.querySelector('.tv-page[data-tv-document-id="${docs[0].id}"][data-page-index="0"] img').getBoundingClientRect();
        return { left: r.left * devicePixelRatio, top: r.top * devicePixelRatio, right: r.right * devicePixelRatio, bottom: r.bottom * devicePixelRatio };`);
      const x = Math.floor((rect.left + rect.right) / 2);
      const y = Math.floor((rect.top + Math.min(rect.bottom, shot.height)) / 2);
      const i = (y * shot.width + x) * shot.channels;
      const [r, g, b] = [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]];
      assert.ok(r > 180 && g < 90 && b < 90, `the first page is red, got ${r},${g},${b}`);

      // Save as (cancelled) proposes the first image's folder and the combined name.
      answerDialogs(app, [null]);
      await ctrlKey(app, "S", { shift: true });
      const deadline = Date.now() + 15000;
      let save;
      while (!(save = dialogLog(app).find((l) => l.operation === "plugin:dialog|save")) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
      assert.ok(save, "the save dialog was asked for");
      assert.equal(save.options.defaultPath, path.join(shots, "scan1.pdf"));
      assert.equal((await documents(app)).docs[0].dirty, true, "cancelling keeps the document unsaved");
    } finally {
      await app.stop();
    }
  });
});
