// Screenshots of the real window, what poppler and qpdf read back from written PDFs, and pages in the
// window once their layout has settled.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { screenshotDir, waitFor } from "./documents.mjs";
import { decodePng } from "./png.mjs";
import { PAGE } from "./text_pdf.mjs";

// The screenshot helpers live with the document helpers; these tests take them from here too.
export { saveScreenshot, screenshotDir } from "./documents.mjs";

export function pageCount(file) {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file]).toString())[1]);
}

// The text of each page, trimmed (in reading layout unless `layout` is false).
export function pageTexts(file, { layout = true, password = null } = {}) {
  const args = [...(password ? ["-upw", password] : []), ...(layout ? ["-layout"] : []), file, "-"];
  return execFileSync("pdftotext", args).toString().split("\f").slice(0, -1).map((t) => t.trim());
}

// The annotation dictionaries of a file, read with qpdf: subtype, rectangle, extra data (EPDFCustom)
// and the dictionary itself.
export function savedAnnotations(file) {
  const json = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString());
  return Object.values(json.qpdf[1])
    .map((o) => o.value)
    .filter((v) => v && typeof v === "object" && v["/Type"] === "/Annot")
    .map((v) => {
      const raw = v["/EPDFCustom"];
      let custom = {};
      if (typeof raw === "string" && raw.startsWith("u:") && raw.length > 2) custom = JSON.parse(raw.slice(2));
      if (typeof raw === "string" && raw.startsWith("b:feff")) custom = JSON.parse(Buffer.from(raw.slice(6), "hex").swap16().toString("utf16le"));
      return { subtype: v["/Subtype"], rect: v["/Rect"], custom, dict: v };
    });
}

// A page of the document in the window, once its layout has settled: its box in viewport pixels and
// the zoom (page points to pixels). The bars of annotate mode keep the page where it was when they
// appear, so part of it can lie under them: then the page is scrolled into the middle of the view,
// or fitted into it with the toolbar's fit page button when it is taller, as a person would before
// drawing there.
export async function settledPage(app, id, pageIndex, pageWidth) {
  const box = await waitFor(
    app,
    `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="${pageIndex}"]');
      if (!p) return null; const r = p.getBoundingClientRect();
      const view = p.closest(".tv-viewport").getBoundingClientRect();
      const key = [r.left, r.top, r.width].join(","); const same = window.__tvPageKey === key; window.__tvPageKey = key;
      window.__tvPageSteady = same ? (window.__tvPageSteady || 0) + 1 : 0;
      if (window.__tvPageSteady < 5) return null;
      if (r.top < view.top - 0.5 || r.bottom > view.bottom + 0.5) {
        if (r.height <= view.height - 2) p.closest(".tv-viewport").scrollTop += r.top - view.top - (view.height - r.height) / 2;
        else if (window.__tvPageFitted !== key) document.querySelector('.tv-docview[data-document-id="${id}"] [data-testid="fit-page"]').click();
        window.__tvPageFitted = key;
        return null;
      }
      return r.top >= 0 && r.bottom <= innerHeight + 1 ? { x: r.left, y: r.top, w: r.width, h: r.height } : null; })()`,
    10000,
    `page ${pageIndex} in view and settled`,
  );
  return { ...box, scale: box.w / pageWidth };
}

// Page 1 of `file` drawn by pdftoppm at 72 dpi, kept beside the screenshots as `name`.png.
export function renderFirstPage(file, name) {
  const prefix = path.join(screenshotDir, name);
  fs.mkdirSync(screenshotDir, { recursive: true });
  execFileSync("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", file, prefix]);
  return decodePng(fs.readFileSync(`${prefix}.png`));
}

// Dark pixels of a 72 dpi rendering inside a PDF rectangle (x0 y0 x1 y1 from the page's bottom).
export function darkInside(image, rect) {
  const [x0, y0, x1, y1] = rect.map(Number);
  let dark = 0;
  for (let y = Math.floor(PAGE.height - y1); y < Math.ceil(PAGE.height - y0); y++) {
    for (let x = Math.floor(x0); x < Math.ceil(x1); x++) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const i = (y * image.width + x) * image.channels;
      if (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2] < 600) dark++;
    }
  }
  return dark;
}
