// A vector drawing for measuring (lines and a rectangle drawn with path operators at known places, in
// points from the page's top left, as the page geometry answers them), and the pointer on a page.
import fs from "node:fs";
import { savedAnnotations, settledPage as settled } from "./pages.mjs";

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

export { savedAnnotations };

// The drawing's page in the window, once its layout has settled.
export const settledPage = (app, id, pageIndex = 0, pageWidth = SHEET.width) => settled(app, id, pageIndex, pageWidth);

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
