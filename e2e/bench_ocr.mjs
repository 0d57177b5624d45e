// English recognition in the page (the Tesseract WebAssembly worker, as the OCR button uses it) against
// the `tesseract` command on the same page pictures, in the same run. Run: e2e/bench.sh [build folder]
//   pages:    5 A4 scans drawn in the page at 300 dpi (JPEG, as a scanner gives them), 12 lines each;
//   in-page:  one worker from __tvTest.createOcrWorker("en"), each page read with the options the OCR
//             button gives (rotateAuto, text and TSV out); the worker's start is timed on its own;
//   command:  /usr/bin/tesseract <page> - -l eng --oem 1 --psm 3 --dpi 300 tsv, OMP_THREAD_LIMIT=1,
//             one process a page (its model load included, as a user calling it would pay).
// Both read the same JPEG bytes; the words each found of the drawn text are counted as a sanity check.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launch, tempDir } from "./lib/app.mjs";
import { drawScan, scanPdf } from "./lib/scan_pdf.mjs";

const PAGES = 5;
const DPI = 300;
const TESSERACT = "/usr/bin/tesseract";
const WORDS = (
  "the quick brown fox jumps over the lazy dog while seven bold sailors read their maps by lamplight " +
  "a scanned contract lists payments dates names and addresses that an office keeps for many years " +
  "every page of the report was printed on plain paper signed by hand and fed through the scanner"
).split(" ");

// Twelve lines of about sixty characters a page, each page starting further along the word list.
function pageLines(page) {
  const lines = [];
  let at = page * 17;
  for (let l = 0; l < 12; l++) {
    let line = `${page + 1}.${l + 1}`;
    while (line.length < 56) line += " " + WORDS[at++ % WORDS.length];
    lines.push(line);
  }
  return lines;
}

// How many of the drawn words are among the recognised ones.
function wordsFound(lines, text) {
  const found = new Set(text.toLowerCase().split(/\s+/).filter(Boolean));
  const drawn = lines.flatMap((line) => line.split(" ").slice(1));
  return { found: drawn.filter((word) => found.has(word)).length, of: drawn.length };
}

// The text column of Tesseract's TSV (level 5 rows are words).
function tsvWords(tsv) {
  return tsv
    .split("\n")
    .map((row) => row.split("\t"))
    .filter((cells) => cells[0] === "5" && cells[11]?.trim())
    .map((cells) => cells[11])
    .join(" ");
}

const sum = (values) => values.reduce((a, b) => a + b, 0);

if (!fs.existsSync(TESSERACT)) throw new Error(`${TESSERACT} is missing (Debian tesseract-ocr-eng)`);
const dir = tempDir("bench-ocr");
const app = await launch({ env: { LANGUAGE: "en_US" } });
try {
  const texts = Array.from({ length: PAGES }, (_, page) => pageLines(page));
  const pictures = [];
  for (const lines of texts) pictures.push(await drawScan(app, lines, { dpi: DPI, font: "40px serif" }));
  // The scan as a PDF too, to look at; both engines read the page pictures themselves.
  fs.writeFileSync(path.join(dir, "scan.pdf"), scanPdf(pictures));
  const files = pictures.map((picture, i) => {
    const file = path.join(dir, `page-${i + 1}.jpg`);
    fs.writeFileSync(file, picture.jpeg);
    return file;
  });

  const inPage = await app.executeAsync(
    `const [pages, done] = arguments;
    (async () => {
      const blobs = pages.map((b64) => new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], { type: "image/jpeg" }));
      let t = performance.now();
      const worker = await window.__tvTest.createOcrWorker("en");
      const start = performance.now() - t;
      const out = { start, pages: [], tsv: [] };
      try {
        for (const blob of blobs) {
          t = performance.now();
          const { data } = await worker.recognize(blob, { rotateAuto: true }, { text: true, tsv: true });
          out.pages.push(performance.now() - t);
          out.tsv.push(data.tsv);
        }
      } finally {
        await worker.terminate();
      }
      return out;
    })().then(done, (e) => done({ error: String(e) }));`,
    pictures.map((picture) => picture.jpeg.toString("base64")),
  );
  if (inPage.error) throw new Error(inPage.error);

  const command = { pages: [], tsv: [] };
  for (const file of files) {
    const t = performance.now();
    const tsv = execFileSync(TESSERACT, [file, "-", "-l", "eng", "--oem", "1", "--psm", "3", "--dpi", String(DPI), "tsv"], {
      env: { ...process.env, OMP_THREAD_LIMIT: "1" },
      stdio: ["ignore", "pipe", "ignore"],
    }).toString();
    command.pages.push(performance.now() - t);
    command.tsv.push(tsv);
  }

  const accuracy = (tsvs) => {
    const counts = tsvs.map((tsv, i) => wordsFound(texts[i], tsvWords(tsv)));
    return `${sum(counts.map((c) => c.found))} of ${sum(counts.map((c) => c.of))} words`;
  };
  const perPage = (ms) => sum(ms) / ms.length / 1000;
  const each = (ms) => ms.map((m) => (m / 1000).toFixed(2)).join(", ");
  const { width, height } = pictures[0];
  console.log(`pages    ${PAGES} scans at ${DPI} dpi (${width} x ${height} JPEG), 12 lines each`);
  console.log(`in-page  ${perPage(inPage.pages).toFixed(2)} s/page  (${each(inPage.pages)}; worker start ${(inPage.start / 1000).toFixed(2)} s; ${accuracy(inPage.tsv)})`);
  console.log(`command  ${perPage(command.pages).toFixed(2)} s/page  (${each(command.pages)}; ${accuracy(command.tsv)})`);
  console.log(`ratio    ${(perPage(inPage.pages) / perPage(command.pages)).toFixed(2)} (target at most 3.00)`);
  console.log(`scan     ${path.join(dir, "scan.pdf")} and its page pictures`);
} finally {
  await app.stop();
}
