// Image-only PDFs, like scans: each page a JPEG picture of text lines, drawn in the page (the window's
// own canvas and fonts) and wrapped into an A4 page here.
import fs from "node:fs";

export const SCAN_PAGE = { width: 595, height: 842 };

// Draws `lines` on a white picture of an A4 page at `dpi` and answers the JPEG's base64 text.
export async function drawScan(app, lines, { dpi = 150, font = "bold 44px sans-serif" } = {}) {
  const answer = await app.executeAsync(
    `const [lines, dpi, font, done] = arguments;
    (async () => {
      await document.fonts.load(font, lines.join(""));
      const canvas = document.createElement("canvas");
      canvas.width = Math.round(${SCAN_PAGE.width} / 72 * dpi);
      canvas.height = Math.round(${SCAN_PAGE.height} / 72 * dpi);
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.fillStyle = "#000"; ctx.font = font; ctx.textBaseline = "top";
      const step = Math.round(canvas.height / 14);
      lines.forEach((line, i) => ctx.fillText(line, Math.round(canvas.width / 10), step * (i + 1)));
      return { data: canvas.toDataURL("image/jpeg", 0.92).split(",")[1], width: canvas.width, height: canvas.height };
    })().then(done, (e) => done({ error: String(e) }));`,
    lines,
    dpi,
    font,
  );
  if (answer.error) throw new Error(answer.error);
  return { jpeg: Buffer.from(answer.data, "base64"), width: answer.width, height: answer.height };
}

// A PDF whose pages each show one picture over the whole A4 page, and nothing else.
export function scanPdf(pictures) {
  const chunks = [];
  const offsets = [];
  let length = 0;
  const push = (data) => {
    const buffer = typeof data === "string" ? Buffer.from(data, "latin1") : data;
    chunks.push(buffer);
    length += buffer.length;
  };
  const object = (n, ...parts) => {
    offsets[n] = length;
    push(`${n} 0 obj\n`);
    parts.forEach(push);
    push("\nendobj\n");
  };
  push("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");
  const pageIds = pictures.map((_, i) => 3 + i * 3);
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(" ")}] /Count ${pictures.length} >>`);
  pictures.forEach((picture, i) => {
    const page = pageIds[i];
    const content = `q ${SCAN_PAGE.width} 0 0 ${SCAN_PAGE.height} 0 0 cm /Im0 Do Q`;
    object(page, `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${SCAN_PAGE.width} ${SCAN_PAGE.height}] /Resources << /XObject << /Im0 ${page + 2} 0 R >> >> /Contents ${page + 1} 0 R >>`);
    object(page + 1, `<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
    object(
      page + 2,
      `<< /Type /XObject /Subtype /Image /Width ${picture.width} /Height ${picture.height} /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length ${picture.jpeg.length} >>\nstream\n`,
      picture.jpeg,
      "\nendstream",
    );
  });
  const count = 3 + pictures.length * 3;
  const xref = length;
  let table = `xref\n0 ${count}\n0000000000 65535 f \n`;
  for (let n = 1; n < count; n++) table += `${String(offsets[n]).padStart(10, "0")} 00000 n \n`;
  push(`${table}trailer\n<< /Size ${count} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`);
  return Buffer.concat(chunks);
}

export async function writeScanPdf(app, file, pages, options) {
  const pictures = [];
  for (const lines of pages) pictures.push(await drawScan(app, lines, options));
  fs.writeFileSync(file, scanPdf(pictures));
  return file;
}
