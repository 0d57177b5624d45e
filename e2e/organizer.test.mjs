// The page organizer ("pages" mode) in the real window: selecting, rotating, refusing to delete every
// page, dragging to reorder, inserting a blank page, a PDF and two images, applying on leaving the mode,
// saving and reading the saved order back; an apply that fails keeps the mode.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { pageCount, pageTexts, saveScreenshot } from "./lib/pages.mjs";
import { answerDialogs, clickDialogButton, ctrlKey, documents, invoke, openThroughDialog, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { decodePng, solidPng } from "./lib/png.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };

const cells = (app) => app.execute(`return [...document.querySelectorAll('[data-testid="organizer-cell"]')].map((c) => ({ key: c.dataset.key, label: c.dataset.label, rotate: Number(c.dataset.rotate), selected: c.dataset.selected === "true" }))`);
const pending = (app) => app.execute(`return document.querySelector('[data-testid="organizer"]').dataset.pending === "true"`);

async function enterPages(app, count) {
  await (await app.findElement('[data-testid="mode-pages"]')).click();
  await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === ${count}`, 20000, `${count} cells`);
}

async function clickCell(app, index, { ctrl = false } = {}) {
  const key = (await cells(app))[index].key;
  const element = await app.findElement(`[data-testid="organizer-cell"][data-key="${key}"] .tv-organizer-caption`);
  if (!ctrl) return element.click();
  const box = await app.execute(`const r = arguments[0].getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }`, element);
  await app.performActions([
    { type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "pause", duration: 0 }, { type: "pause", duration: 0 }, { type: "keyUp", value: "\uE009" }] },
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", x: box.x, y: box.y, origin: "viewport" }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }, { type: "pause", duration: 0 }] },
  ]);
  await app.releaseActions();
}

// Drags cell `from` onto cell `to` with pointer actions (the grid follows pointer events).
async function dragCell(app, from, to) {
  const centre = (i) => app.execute(`const c = document.querySelectorAll('[data-testid="organizer-cell"]')[${i}].querySelector('.tv-organizer-frame').getBoundingClientRect(); return { x: Math.round(c.left + c.width / 2), y: Math.round(c.top + c.height / 2) }`);
  const a = await centre(from);
  const b = await centre(to);
  const steps = [];
  for (let i = 1; i <= 10; i++) steps.push({ type: "pointerMove", duration: 30, origin: "viewport", x: Math.round(a.x + ((b.x - a.x) * i) / 10), y: Math.round(a.y + ((b.y - a.y) * i) / 10) });
  await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
    { type: "pointerMove", x: a.x, y: a.y, origin: "viewport" },
    { type: "pointerDown", button: 0 },
    { type: "pointerMove", duration: 50, origin: "viewport", x: a.x + 8, y: a.y },
    ...steps,
    { type: "pause", duration: 100 },
    { type: "pointerUp", button: 0 },
  ] }]);
  await app.releaseActions();
}

function writeDocs(home) {
  const doc = writeTextPdf(path.join(home, "book.pdf"), [["Alpha page"], ["Bravo page"], ["Charlie page"], ["Delta page"]]);
  const extra = writeTextPdf(path.join(home, "extra.pdf"), [["Extra one"], ["Extra two"]]);
  const red = path.join(home, "b-red.png");
  const blue = path.join(home, "a-blue.png");
  fs.writeFileSync(red, solidPng(120, 160, [220, 40, 40, 255]));
  fs.writeFileSync(blue, solidPng(160, 120, [40, 60, 220, 255]));
  return { doc, extra, red, blue };
}

describe("the page organizer", () => {
  test("rotate, refuse deleting all, drag, insert blank, a PDF and two images; leaving applies; saved order", async () => {
    const home = tempDir("organizer");
    const { doc, extra, red, blue } = writeDocs(home);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [doc]);
      await waitForPage(app);
      await enterPages(app, 4);

      // Rotating one page right four times: pending on the way, nothing pending and clean at the end.
      await clickCell(app, 1);
      for (let turn = 1; turn <= 4; turn++) {
        await app.pressKeys(["r"]);
        await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]')[1].dataset.rotate === "${(turn * 90) % 360}"`, 10000, `rotation ${turn}`);
        if (turn === 1) {
          assert.equal(await pending(app), true);
          assert.equal((await documents(app)).docs[0].dirty, true);
          await saveScreenshot(app, "organizer-rotated.png");
        }
      }
      assert.equal(await pending(app), false);
      assert.equal((await documents(app)).docs[0].dirty, false, "the dirty flag as it was");

      // The view's zoom controls and keys size the thumbnails: 130 px boxes at 100 %, 163 px at 125 %.
      const frame = () => app.execute(`return document.querySelector('[data-testid="organizer-cell"] .tv-organizer-frame').getBoundingClientRect().width`);
      assert.equal(await frame(), 140);
      await app.execute(`document.querySelector('[data-testid="zoom-box"]').nextElementSibling.click()`);
      await waitFor(app, `document.querySelector('[data-testid="organizer-cell"] .tv-organizer-frame').getBoundingClientRect().width === 173`, 10000, "zoomed in");
      await ctrlKey(app, "0");
      await waitFor(app, `document.querySelector('[data-testid="organizer-cell"] .tv-organizer-frame').getBoundingClientRect().width === 140`, 10000, "zoom reset by Ctrl+0");

      // Deleting every page is refused.
      await ctrlKey(app, "a");
      await waitFor(app, `[...document.querySelectorAll('[data-testid="organizer-cell"]')].every((c) => c.dataset.selected === "true")`, 10000, "all selected");
      await app.pressKeys(["\uE017"]);
      await waitForToast(app, /All pages cannot be deleted/);
      assert.equal((await cells(app)).length, 4);
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `![...document.querySelectorAll('[data-testid="organizer-cell"]')].some((c) => c.dataset.selected === "true")`, 10000, "nothing selected");

      // Drag the first page onto the third.
      await dragCell(app, 0, 2);
      await waitFor(app, `[...document.querySelectorAll('[data-testid="organizer-cell"]')].map((c) => c.dataset.label).join() === "2,3,1,4"`, 10000, "the dragged order");

      // A blank page with nothing selected goes to the end, the size of the last page. The grid drops
      // clicks for a moment after a drag ends (the one that ends a drag is no click): click until it counts.
      for (let attempt = 0; (await cells(app)).length === 4; attempt++) {
        if (attempt > 50) throw new Error("the blank page button never took a click");
        await (await app.findElement('[data-testid="organizer-blank"]')).click();
        await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 5`, 500).catch(() => null);
      }
      assert.equal((await cells(app)).length, 5);
      await app.pressKeys(["\uE00C"]);

      // Files: the two images (sorted by name, first) and a PDF.
      answerDialogs(app, [[extra, red, blue]]);
      await (await app.findElement('[data-testid="organizer-insert"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 9`, 30000, "nine cells");
      const labels = (await cells(app)).map((c) => c.label);
      assert.deepEqual(labels, ["2", "3", "1", "4", "Blank page", "a-blue.png", "b-red.png", "extra.pdf 1", "extra.pdf 2"]);
      await saveScreenshot(app, "organizer-inserted.png");

      // Leaving the mode applies the changes; the document is dirty and has nine pages.
      await (await app.findElement('[data-testid="organizer-done"]')).click();
      // The busy layer covers the grid while the changes apply.
      await waitFor(app, `document.querySelector('[data-testid="organizer-busy"]')?.textContent.includes("Applying the page changes")`, 10000, "the busy layer");
      await saveScreenshot(app, "organizer-busy.png");
      await waitFor(app, `window.__tvDocuments().docs[0].pageCount === 9 && window.__tvDocuments().docs[0].dirty && window.__tvDocuments().docs[0].processing === 0`, 30000, "the applied document");
      await waitFor(app, `document.querySelector('[data-testid="mode-view"]').getAttribute("aria-pressed") === "true"`);
      await waitForPage(app);
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");
      assert.equal(pageCount(doc), 9);
      const texts = pageTexts(doc);
      assert.deepEqual(texts.slice(0, 4), ["Bravo page", "Charlie page", "Alpha page", "Delta page"]);
      assert.deepEqual(texts.slice(7), ["Extra one", "Extra two"]);
      const sizes = execFileSync("pdfinfo", ["-f", "5", "-l", "7", doc]).toString();
      assert.match(sizes, /Page\s+5 size:\s+595 x 842/);
    } finally {
      await app.stop();
    }
  });

  test("an apply that fails shows its toast and stays in pages", async () => {
    const home = tempDir("organizer-fail");
    const { doc, extra } = writeDocs(home);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [doc]);
      await waitForPage(app);
      await enterPages(app, 4);
      answerDialogs(app, [[extra]]);
      await (await app.findElement('[data-testid="organizer-insert"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 6`, 30000, "six cells");
      fs.rmSync(extra);
      await (await app.findElement('[data-testid="mode-view"]')).click();
      await waitForToast(app, /Could not apply the page changes/);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="mode-pages"]').getAttribute("aria-pressed")`), "true");
      assert.equal((await cells(app)).length, 6, "the working list stays");
      assert.equal((await documents(app)).docs[0].pageCount, 4);
    } finally {
      await app.stop();
    }
  });

  test("the overlay dialog with pending changes applies them first; page numbers and a watermark are stamped", async () => {
    const home = tempDir("organizer-overlay");
    const { doc } = writeDocs(home);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [doc]);
      await waitForPage(app);
      await enterPages(app, 4);
      await clickCell(app, 3);
      await app.pressKeys(["\uE017"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 3`);
      await (await app.findElement('[data-testid="organizer-overlay"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="overlay-dialog"]')`, 30000, "the overlay dialog after applying");
      assert.equal((await documents(app)).docs[0].pageCount, 3, "the pending deletion was applied first");
      // Nothing to add: the dialog stays with its toast.
      await app.execute(`document.querySelector('[data-testid="overlay-position"]').value = "none"; document.querySelector('[data-testid="overlay-position"]').dispatchEvent(new Event("change", { bubbles: true }))`);
      await (await app.findElement('[data-testid="overlay-watermark"]')).sendKeys("   ");
      // The button stays disabled while the dialog is still busy.
      await waitFor(app, `!document.querySelector('[data-testid="overlay-add"]').disabled`, 30000, "the add button enabled");
      await (await app.findElement('[data-testid="overlay-add"]')).click();
      await waitForToast(app, /There is nothing to add/);
      assert.ok(await app.execute(`return document.querySelector('[data-testid="overlay-dialog"]') !== null`));
      const position = await app.findElement('[data-testid="overlay-position"]');
      await position.sendKeys("Bottom centre");
      await (await app.findElement('[data-testid="overlay-watermark"]')).sendKeys("DRAFT");
      await waitFor(app, `document.querySelector('[data-testid="overlay-position"]').value === "bottom-center"`, 10000, "numbers at the bottom centre");
      await saveScreenshot(app, "overlay-dialog.png");
      await waitFor(app, `!document.querySelector('[data-testid="overlay-add"]').disabled`, 30000, "the add button enabled");
      await (await app.findElement('[data-testid="overlay-add"]')).click();
      await waitForToast(app, /^Added$/);
      await waitFor(app, `!document.querySelector('[data-testid="overlay-dialog"]')`, 30000, "the dialog closed");
      await waitFor(app, `window.__tvDocuments().docs[0].dirty && window.__tvDocuments().docs[0].processing === 0`);
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");
      const texts = pageTexts(doc, { layout: false });
      assert.equal(texts.length, 3);
      texts.forEach((text, i) => {
        assert.match(text, new RegExp(`${i + 1} / 3`));
        assert.match(text.replace(/\s+/g, ""), /DRAFT/, "the watermark, drawn at an angle");
      });
    } finally {
      await app.stop();
    }
  });

  test("split five pages by two asks before replacing base_2.pdf; extract and open", async () => {
    const home = tempDir("organizer-split");
    const folder = path.join(home, "docs");
    fs.mkdirSync(folder);
    const doc = writeTextPdf(path.join(folder, "five.pdf"), ["One", "Two", "Three", "Four", "Five"].map((w) => [`Page ${w}`]));
    writeTextPdf(path.join(folder, "five_2.pdf"), [["Old second file"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [doc]);
      await waitForPage(app);
      await enterPages(app, 5);

      // A count that is no whole number of at least 1 is refused.
      await (await app.findElement('[data-testid="organizer-split"]')).click();
      const input = await app.findElement(".tv-dialog input");
      await input.sendKeys("\uE0030");
      await clickDialogButton(app, "Split");
      await waitForToast(app, /Enter a whole number of at least 1/);

      await (await app.findElement('[data-testid="organizer-split"]')).click();
      await (await app.findElement(".tv-dialog input")).sendKeys("\uE0032");
      answerDialogs(app, [path.join(folder, "five_1.pdf")]);
      await clickDialogButton(app, "Split");
      const message = await waitFor(app, `document.querySelector(".tv-dialog-message")?.textContent`, 10000, "the replace question");
      assert.match(message, /five_2\.pdf/);
      assert.doesNotMatch(message, /five_3\.pdf/);
      await saveScreenshot(app, "organizer-split-replace.png");
      await clickDialogButton(app, "Replace");
      await waitForToast(app, /Split into 3 files/);
      assert.deepEqual(["five_1.pdf", "five_2.pdf", "five_3.pdf"].map((n) => pageCount(path.join(folder, n))), [2, 2, 1]);
      assert.deepEqual(pageTexts(path.join(folder, "five_3.pdf")), ["Page Five"]);
      const log = fs.readFileSync(path.join(app.testDir, "opener.log"), "utf8");
      assert.match(log, new RegExp(`reveal:${path.join(folder, "five_1.pdf")}`));
      const versions = await invoke(app, "list_versions", { path: path.join(folder, "five_2.pdf") });
      assert.equal(versions.v.length, 1, "the replaced file keeps its earlier version");

      // Extract pages 2 and 4 and open the new file.
      await clickCell(app, 1);
      await clickCell(app, 3, { ctrl: true });
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"][data-selected="true"]').length === 2`, 10000, "two selected");
      const target = path.join(folder, "picked.pdf");
      answerDialogs(app, [target]);
      await (await app.findElement('[data-testid="organizer-extract"]')).click();
      await waitForToast(app, /Saved 2 pages to picked\.pdf/);
      await clickDialogButton(app, "Open");
      await waitFor(app, `window.__tvDocuments().docs.length === 2`, 30000, "the extracted file opened");
      assert.deepEqual(pageTexts(target), ["Page Two", "Page Four"]);
    } finally {
      await app.stop();
    }
  });
});

// The share of dark pixels' centre in an RGBA(or RGB) image, as fractions of its width and height.
function inkCentre({ width, height, channels, pixels }) {
  let sx = 0, sy = 0, n = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * channels;
      if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 600) {
        sx += x;
        sy += y;
        n++;
      }
    }
  }
  return { width, height, x: sx / n / width, y: sy / n / height, ink: n };
}

// The picture of a grid cell as the page drew it, read back through a canvas.
const cellPicture = (app, index) => app.execute(`
  const img = document.querySelectorAll('[data-testid="organizer-cell"]')[${index}]?.querySelector('.tv-organizer-picture img');
  if (!img || !img.complete || !img.naturalWidth) return null;
  const canvas = document.createElement("canvas");
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext("2d");
  ctx.drawImage(img, 0, 0);
  return { width: canvas.width, height: canvas.height, channels: 4, pixels: Array.from(ctx.getImageData(0, 0, canvas.width, canvas.height).data) };`);

// Whether the pages toolbar is one row that holds all its controls inside the window.
const toolbarRow = (app) => app.execute(`
  const bar = document.querySelector('.tv-organizer-bar');
  const box = bar.getBoundingClientRect();
  const parts = [...bar.children].map((c) => ({ name: c.dataset.testid || c.className, r: c.getBoundingClientRect() }));
  return {
    barHeight: box.height,
    overflow: bar.scrollWidth - bar.clientWidth,
    inside: parts.filter((p) => p.r.width > 0).every((p) => p.r.top >= box.top - 1 && p.r.bottom <= box.bottom + 1 && p.r.right <= window.innerWidth),
    tallest: Math.max(...parts.map((p) => p.r.height)),
    viewport: window.innerWidth,
  };`);

describe("the page grid", () => {
  test("a page turned by the organizer shows turned in the grid, as pdftoppm draws the saved file", async () => {
    const home = tempDir("organizer-rotate");
    const doc = writeTextPdf(path.join(home, "turn.pdf"), [["Alpha page"], ["Bravo page"], ["Charlie page", "second line", "third line"]]);
    const app = await launch({ home, env: EN });
    try {
      await app.setWindowRect({ width: 1366, height: 768 });
      await openThroughDialog(app, [doc]);
      await waitForPage(app);
      await enterPages(app, 3);
      await clickCell(app, 2);
      await (await app.findElement('[data-testid="organizer-rotate-right"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]')[2].dataset.rotate === "90"`, 10000, "the pending turn");
      await (await app.findElement('[data-testid="organizer-done"]')).click();
      await waitFor(app, `window.__tvDocuments().docs[0].dirty && window.__tvDocuments().docs[0].processing === 0 && document.querySelector('[data-testid="mode-view"]').getAttribute("aria-pressed") === "true"`, 30000, "the applied document");
      await waitForPage(app);
      await ctrlKey(app, "s");
      await waitFor(app, `!window.__tvDocuments().docs[0].dirty`, 60000, "saved");

      // Back in the grid the page's own /Rotate is what turns it.
      await enterPages(app, 3);
      assert.equal((await cells(app))[2].rotate, 0);
      const shown = inkCentre(await pollPicture(app, 2));
      const prefix = path.join(home, "turned");
      execFileSync("pdftoppm", ["-r", "36", "-f", "3", "-l", "3", "-singlefile", "-png", doc, prefix]);
      const drawn = inkCentre(decodePng(fs.readFileSync(`${prefix}.png`)));
      await saveScreenshot(app, "organizer-turned-page.png");
      assert.ok(drawn.width > drawn.height, "pdftoppm draws the saved page landscape");
      assert.ok(shown.width > shown.height, `the grid's picture is landscape too (${shown.width} × ${shown.height})`);
      assert.ok(shown.ink > 0 && drawn.ink > 0);
      assert.ok(Math.abs(shown.x - drawn.x) < 0.08 && Math.abs(shown.y - drawn.y) < 0.08, `ink centre in the grid ${JSON.stringify(shown)}, in the file ${JSON.stringify(drawn)}`);
    } finally {
      await app.stop();
    }
  });

  for (const [language, code] of [["ja", "ja_JP"], ["en", "en_US"], ["mn", "mn_MN"]]) {
    test(`the pages toolbar is one row at 1366 × 768 with a change pending (${language})`, async () => {
      const home = tempDir(`organizer-bar-${language}`);
      const doc = writeTextPdf(path.join(home, "bar.pdf"), [["Alpha page"], ["Bravo page"]]);
      const app = await launch({ home, env: { LANGUAGE: code } });
      try {
        await app.setWindowRect({ width: 1366, height: 768 });
        await openThroughDialog(app, [doc]);
        await waitForPage(app);
        await enterPages(app, 2);
        await clickCell(app, 1);
        await app.pressKeys(["r"]);
        await waitFor(app, `document.querySelector('[data-testid="organizer"]').dataset.pending === "true"`, 10000, "a change pending");
        await waitFor(app, `document.querySelector('[data-testid="organizer-undo"]')`, 10000, "the undo button");
        // The bar measures itself again once its labels have their face (the page's font may arrive
        // after the first layout): wait for it to settle on one row.
        await waitFor(app, `document.fonts.status === "loaded" && (() => { const b = document.querySelector('.tv-organizer-bar'); return b.scrollWidth <= b.clientWidth; })()`, 10000, "the bar on one row");
        await saveScreenshot(app, `organizer-toolbar-1366-${language}.png`);
        const row = await toolbarRow(app);
        assert.ok(row.viewport >= 1300, `the window is about 1366 px wide (${row.viewport})`);
        assert.equal(row.overflow, 0, "nothing runs past the bar");
        assert.ok(row.inside, "every control sits inside the bar's one row");
        assert.ok(row.tallest <= row.barHeight, `no control wraps to a second line (${JSON.stringify(row)})`);
      } finally {
        await app.stop();
      }
    });
  }
});

async function pollPicture(app, index) {
  for (let i = 0; i < 200; i++) {
    const picture = await cellPicture(app, index);
    if (picture) return picture;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the grid cell's picture never came");
}
