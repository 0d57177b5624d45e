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

// `pages` is a list of pages, each a list of text lines. Optional: `annots`, per page index a list of
// annotation dictionaries (PDF source); `outline`, entries {title, page, action, children} pointing at a
// page index by a destination, or by a go-to action when `action` is set.
export function textPdf(pages, { annots = {}, outline = [] } = {}) {
  const objects = [];
  const add = (body) => objects.push(body) && objects.length;
  const catalog = add(null);
  const pagesObj = add(null);
  const font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const kids = [];
  pages.forEach((lines, index) => {
    const ops = lines.map((line, i) => `BT /F1 ${FONT_SIZE} Tf ${LINE_X} ${FIRST_BASELINE - LINE_STEP * i} Td (${escape(line)}) Tj ET`).join("\n");
    const content = add(`<< /Length ${Buffer.byteLength(ops)} >>\nstream\n${ops}\nendstream`);
    const notes = (annots[index] ?? []).map((dict) => `${add(dict)} 0 R`);
    const annotEntry = notes.length ? ` /Annots [${notes.join(" ")}]` : "";
    kids.push(add(`<< /Type /Page /Parent ${pagesObj} 0 R /MediaBox [0 0 ${PAGE.width} ${PAGE.height}] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${content} 0 R${annotEntry} >>`));
  });
  const outlineEntry = outline.length ? ` /Outlines ${writeOutline(outline, add, objects, kids)} 0 R /PageMode /UseOutlines` : "";
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesObj} 0 R${outlineEntry} >>`;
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

// Adds the outline's objects; answers the number of its root.
function writeOutline(entries, add, objects, kids) {
  const root = add(null);
  const level = (items, parent) => {
    const numbers = items.map(() => add(null));
    items.forEach((item, i) => {
      const dest = `[${kids[item.page]} 0 R /XYZ null null null]`;
      const target = item.action ? `/A << /S /GoTo /D ${dest} >>` : `/Dest ${dest}`;
      const links = [`/Parent ${parent} 0 R`];
      if (i > 0) links.push(`/Prev ${numbers[i - 1]} 0 R`);
      if (i < items.length - 1) links.push(`/Next ${numbers[i + 1]} 0 R`);
      const children = item.children?.length ? level(item.children, numbers[i]) : null;
      if (children) links.push(`/First ${children.first} 0 R /Last ${children.last} 0 R /Count ${item.children.length}`);
      objects[numbers[i] - 1] = `<< /Title (${escape(item.title)}) ${target} ${links.join(" ")} >>`;
    });
    return { first: numbers[0], last: numbers[numbers.length - 1] };
  };
  const top = level(entries, root);
  objects[root - 1] = `<< /Type /Outlines /First ${top.first} 0 R /Last ${top.last} 0 R /Count ${entries.length} >>`;
  return root;
}

export function writeTextPdf(file, pages, extras) {
  fs.writeFileSync(file, textPdf(pages, extras));
  return file;
}
