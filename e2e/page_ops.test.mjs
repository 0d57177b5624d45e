// apply_page_ops in the real window: the page organizer sends the whole page list as one option header,
// so a document of 2,000 pages travels as a header of about 200 KB percent-encoded.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { binary, launch, sendBytes, tempDir } from "./lib/app.mjs";
import { decodePng, distinctColours } from "./lib/png.mjs";

const qpdf = path.join(path.dirname(binary), "binaries", "qpdf");

// A PDF whose page n (from 1) shows the text "Pn".
function labelledPdf(count) {
  const objects = ["<< /Type /Catalog /Pages 2 0 R >>"];
  const kids = [];
  for (let i = 0; i < count; i++) kids.push(`${4 + 2 * i} 0 R`);
  objects.push(`<< /Type /Pages /Kids [${kids.join(" ")}] /Count ${count} >>`);
  objects.push("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (let i = 0; i < count; i++) {
    const content = `BT /F1 24 Tf 72 72 Td (P${i + 1}) Tj ET`;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents ${5 + 2 * i} 0 R >>`);
    objects.push(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
  }
  let out = "%PDF-1.7\n";
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const off of offsets) out += `${String(off).padStart(10, "0")} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, "latin1");
}

describe("apply_page_ops", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  test("2,000 pages reversed and turned in one header", async () => {
    const count = 2000;
    const pages = [];
    for (let i = count - 1; i >= 0; i--) pages.push({ source: { kind: "current" }, index: i, rotate: 90 });
    const header = encodeURIComponent(JSON.stringify({ pages, password: null }));
    assert.ok(header.length > 190_000, `the header is ${header.length} characters`);

    const answer = await sendBytes(app, "apply_page_ops", labelledPdf(count), { headers: { "x-page-ops": header } });
    assert.equal(answer.error, undefined, answer.error);
    assert.equal(answer.status, 200, JSON.stringify(answer.json));

    const dir = tempDir("page-ops");
    const result = path.join(dir, "result.pdf");
    fs.writeFileSync(result, Buffer.from(answer.base64, "base64"));
    assert.equal(execFileSync(qpdf, ["--show-npages", result], { encoding: "utf8" }).trim(), String(count));
    // QDF output marks each page and its content stream in page order.
    const qdf = path.join(dir, "result.qdf");
    execFileSync(qpdf, ["--qdf", "--object-streams=disable", result, qdf]);
    const text = fs.readFileSync(qdf, "latin1");
    const labels = [...text.matchAll(/\((P\d+)\) Tj/g)].map((m) => m[1]);
    assert.equal(labels.length, count);
    assert.deepEqual(labels.slice(0, 3), ["P2000", "P1999", "P1998"]);
    assert.equal(labels[count - 1], "P1");
    const rotations = [...text.matchAll(/\/Rotate (\d+)/g)].map((m) => m[1]);
    assert.equal(rotations.length, count);
    assert.ok(rotations.every((r) => r === "90"));

    const jobs = path.join(app.dataDir, "jobs");
    assert.deepEqual(fs.readdirSync(jobs).filter((n) => n.startsWith("pages-")), [], "the work folder is removed");
    // The window still draws its page after the call.
    const shot = await app.screenshot();
    assert.ok(distinctColours(decodePng(shot)) >= 3, "the screenshot is blank");
    fs.rmSync(dir, { recursive: true, force: true });
  });
});
