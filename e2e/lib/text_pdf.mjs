// Small PDFs with real text, written by hand so that the tests know where each line sits:
// A4 pages, Helvetica 24 pt, each line at x 72 and baseline 750 - 40 * i (points from the bottom).
import fs from "node:fs";

export const LINE_X = 72;
export const FIRST_BASELINE = 750;
export const LINE_STEP = 40;
export const FONT_SIZE = 24;
export const PAGE = { width: 595, height: 842 };

function escape(text) {
  return text.replace(/[\\()]/g, (c) => "\\" + c);
}

// `pages` is a list of pages, each a list of text lines. `annots` optionally gives each page (by
// index) a list of annotation dictionaries, in which "@P<n>" stands for page n's reference.
export function textPdf(pages, { annots = {} } = {}) {
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const kids = [];
  const pageBodies = [];
  for (const lines of pages) {
    const ops = lines.map((line, i) => `BT /F1 ${FONT_SIZE} Tf ${LINE_X} ${FIRST_BASELINE - LINE_STEP * i} Td (${escape(line)}) Tj ET`).join("\n");
    const content = add(`<< /Length ${Buffer.byteLength(ops)} >>\nstream\n${ops}\nendstream`);
    kids.push(add(null));
    pageBodies.push(`/Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 ${PAGE.width} ${PAGE.height}] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R`);
  }
  pageBodies.forEach((body, i) => {
    const list = (annots[i] ?? []).map((a) => `${add(a.replace(/@P(\d+)/g, (_, n) => `${kids[Number(n)]} 0 R`))} 0 R`);
    objects[kids[i] - 1] = `<< ${body}${list.length ? ` /Annots [${list.join(" ")}]` : ""} >>`;
  });
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R >>`;
  objects[pagesObj - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(" ")}] /Count ${kids.length} >>`;
  let out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(Buffer.byteLength(out, "latin1"));
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = Buffer.byteLength(out, "latin1");
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const o of offsets) out += `${String(o).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

export function writeTextPdf(file, pages, options) {
  fs.writeFileSync(file, textPdf(pages, options));
  return file;
}
