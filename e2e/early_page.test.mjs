// Page 1 drawn by the back end while the viewer loads the file: it sits where the viewer's own page 1
// then appears, with the same pixels. The viewer is held back (its worker's open message waits) until
// the early picture was seen, so both are compared every run.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { launch } from "./lib/app.mjs";
import { answerDialogs, documents, saveScreenshot, waitFor, waitForPage } from "./lib/documents.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const corpus = path.resolve(root, "..", "shared", "corpus", "pdfs");

test("the early page 1 and the viewer's page 1 share their box and their pixels", { timeout: 180000 }, async () => {
  const app = await launch({ env: { LANGUAGE: "en_US" } });
  try {
    // 352 pages: the cover, then text pages of another size.
    const file = path.join(app.home, "book.pdf");
    fs.copyFileSync(path.join(corpus, "pdfjs", "freeculture.pdf"), file);
    await documents(app);
    await app.execute(`
      window.__held = [];
      const post = Worker.prototype.postMessage;
      window.__releaseViewer = () => { const held = window.__held; window.__held = null; Worker.prototype.postMessage = post; held.forEach(([w, args]) => post.apply(w, args)); };
      Worker.prototype.postMessage = function (...args) {
        const m = args[0];
        if (window.__held && m && m.method === "openDocumentBuffer") { window.__held.push([this, args]); return; }
        return post.apply(this, args);
      };
      const pages = () => document.querySelector(".tv-docview:not([style*='none']) .tv-pages");
      new MutationObserver(() => {
        const canvas = document.querySelector('[data-testid="early-page"][data-drawn="true"]');
        if (!canvas || window.__early) return;
        const r = canvas.getBoundingClientRect();
        const host = pages().getBoundingClientRect();
        window.__early = { rect: { left: r.left - host.left, top: r.top - host.top, width: r.width, height: r.height },
          pixels: canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height), held: window.__held && window.__held.length };
      }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-drawn"] });`);
    answerDialogs(app, [[file]]);
    await (await app.findElement('[data-testid="open-button"]')).click();
    await waitFor(app, `window.__early && window.__held && window.__held.length > 0`, 60000, "the early page while the viewer waits");
    await saveScreenshot(app, "early-page-before-viewer.png");
    await app.execute("window.__releaseViewer()");
    await waitForPage(app);
    await waitFor(app, `!document.querySelector(".tv-early-cover")`, 30000, "the early picture gone");
    await saveScreenshot(app, "early-page-viewer.png");

    const result = await app.executeAsync(`const done = arguments[0];
      const host = document.querySelector(".tv-docview:not([style*='none']) .tv-pages");
      const page = host.querySelector('.tv-page[data-page-index="0"]');
      const r = page.getBoundingClientRect();
      const h = host.getBoundingClientRect();
      const early = window.__early;
      const img = page.querySelector("img");
      const canvas = document.createElement("canvas");
      canvas.width = early.pixels.width;
      canvas.height = early.pixels.height;
      const context = canvas.getContext("2d");
      context.drawImage(img, 0, 0, canvas.width, canvas.height);
      const viewer = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const mine = early.pixels.data;
      let sum = 0, far = 0, dark = 0;
      for (let i = 0; i < mine.length; i += 4) {
        let d = 0;
        for (let c = 0; c < 3; c++) d = Math.max(d, Math.abs(mine[i + c] - viewer[i + c]));
        sum += d;
        if (d > 64) far++;
        if (mine[i] + mine[i + 1] + mine[i + 2] < 384) dark++;
      }
      const n = mine.length / 4;
      done({ early: early.rect, viewer: { left: r.left - h.left, top: r.top - h.top, width: r.width, height: r.height },
        meanDiff: sum / n, farShare: far / n, darkShare: dark / n, size: [canvas.width, canvas.height], natural: [img.naturalWidth, img.naturalHeight] });`);
    console.log(JSON.stringify(result));
    for (const key of ["left", "top", "width", "height"]) {
      assert.ok(Math.abs(result.early[key] - result.viewer[key]) <= 1, `${key}: early ${result.early[key]}, viewer ${result.viewer[key]}`);
    }
    assert.ok(result.darkShare > 0.05, "the early picture shows the page's ink");
    assert.ok(result.meanDiff < 8, `mean difference ${result.meanDiff}`);
    assert.ok(result.farShare < 0.02, `share of clearly different pixels ${result.farShare}`);
  } finally {
    await app.stop();
  }
});
