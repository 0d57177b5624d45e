// A vector drawing for measuring (lines and a rectangle drawn with path operators at known places, in
// points from the page's top left, as the page geometry answers them), and the pointer on a page.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { waitFor } from "./documents.mjs";

export const SHEET = { width: 595, height: 842 };

// Segments [x1, y1, x2, y2] and rectangles [x, y, width, height], y downward.
export const DRAWING = {
  lines: [
    [100, 100, 400, 100],
    [200, 50, 200, 250],
  ],
  rects: [[100, 400, 200, 100]],
};

export function drawingPdf({ lines, rects } = DRAWING) {
  const y = (v) => SHEET.height - v;
  const ops = ["1 w 0 0 0 RG"];
  for (const [x1, y1, x2, y2] of lines) ops.push(`${x1} ${y(y1)} m ${x2} ${y(y2)} l S`);
  for (const [x, top, w, h] of rects) ops.push(`${x} ${y(top + h)} ${w} ${h} re S`);
  const content = ops.join("\n");
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${SHEET.width} ${SHEET.height}] /Resources << >> /Contents 4 0 R >>`,
    `<< /Length ${Buffer.byteLength(content)} >>\nstream\n${content}\nendstream`,
  ];
  let out = "%PDF-1.7\n";
  const offsets = objects.map((body, i) => {
    const at = Buffer.byteLength(out);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = Buffer.byteLength(out);
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, "0")} 00000 n \n`).join("")}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

export function writeDrawingPdf(file, drawing) {
  fs.writeFileSync(file, drawingPdf(drawing));
  return file;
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
// the zoom (page points to pixels).
export async function settledPage(app, id, pageIndex = 0, pageWidth = SHEET.width) {
  const box = await waitFor(
    app,
    `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="${pageIndex}"]');
      if (!p) return null; const r = p.getBoundingClientRect();
      const key = [r.left, r.top, r.width].join(","); const same = window.__tvPageKey === key; window.__tvPageKey = key;
      window.__tvPageSteady = same ? (window.__tvPageSteady || 0) + 1 : 0;
      return window.__tvPageSteady >= 5 && r.top >= 0 && r.bottom <= innerHeight + 1 ? { x: r.left, y: r.top, w: r.width, h: r.height } : null; })()`,
    10000,
    `page ${pageIndex} in view and settled`,
  );
  return { ...box, scale: box.w / pageWidth };
}

// Page points to viewport pixels.
export const onPage = (box, [x, y]) => [Math.round(box.x + x * box.scale), Math.round(box.y + y * box.scale)];

export const moveTo = ([x, y], duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", x, y });
export const press = { type: "pointerDown", button: 0 };
export const release = { type: "pointerUp", button: 0 };

// Runs pointer actions, with a key (WebDriver's key value) held down all along when given.
export async function pointerActions(app, actions, { hold = null } = {}) {
  const keys = (type) => app.performActions([{ type: "key", id: "keys", actions: [{ type, value: hold }] }]);
  if (hold) await keys("keyDown");
  await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
  if (hold) await keys("keyUp");
  await app.releaseActions();
}
