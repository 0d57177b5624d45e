// Copies the engines' runtime files from node_modules into dist/ after the Vite build, so that the
// page loads every engine, font and model from its own origin (never from a CDN). Nothing here is
// committed: dist/ is a build output.
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath } from "node:url";

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const modules = path.join(ui, "node_modules");
const dist = path.join(ui, "dist");

function copy(from, to) {
  const target = path.join(dist, to);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.copyFileSync(path.join(modules, from), target);
}

function write(to, data) {
  const target = path.join(dist, to);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, data);
}

function packageJson(name) {
  return JSON.parse(fs.readFileSync(path.join(modules, name, "package.json"), "utf8"));
}

// The viewer's PDF engine: the same bytes that tools/pdfium compiles for the back end.
copy("@embedpdf/pdfium/dist/pdfium.wasm", "embedpdf/pdfium.wasm");

// Japanese fallback font of the viewer (and the page's "Noto Sans JP").
copy("@embedpdf/fonts-jp/fonts/NotoSansJP-Regular.otf", "embedpdf/fonts/NotoSansJP-Regular.otf");
copy("@embedpdf/fonts-jp/fonts/NotoSansJP-Bold.otf", "embedpdf/fonts/NotoSansJP-Bold.otf");
copy("@embedpdf/fonts-jp/LICENSE", "embedpdf/fonts/LICENSE-NotoSansJP.txt");

// OCR: the worker script, the LSTM-only engine cores (plain and SIMD) and their licence.
copy("tesseract.js/dist/worker.min.js", "ocr/worker.min.js");
for (const flavour of ["lstm", "simd-lstm"]) {
  copy(`tesseract.js-core/tesseract-core-${flavour}.wasm.js`, `ocr/core/tesseract-core-${flavour}.wasm.js`);
  copy(`tesseract.js-core/tesseract-core-${flavour}.wasm`, `ocr/core/tesseract-core-${flavour}.wasm`);
}
copy("tesseract.js-core/LICENSE", "ocr/core/LICENSE");

// OCR models (LSTM integer models), stored uncompressed: the worker is told not to gunzip.
const licence = [];
for (const [pkg, model] of [["@tesseract.js-data/eng", "eng"], ["@tesseract.js-data/mon", "mon"]]) {
  const gz = fs.readFileSync(path.join(modules, pkg, "4.0.0_best_int", `${model}.traineddata.gz`));
  write(`ocr/models/${model}.traineddata`, zlib.gunzipSync(gz));
  const meta = packageJson(pkg);
  licence.push(`${model}.traineddata: ${meta.name} ${meta.version} (4.0.0_best_int), licence: ${meta.license}, ${meta.homepage ?? ""}`);
}
licence.push(
  "",
  "The models are Tesseract's trained data (tesseract-ocr/tessdata_best, integer versions), distributed",
  "under the Apache License, Version 2.0: https://www.apache.org/licenses/LICENSE-2.0",
);
write("ocr/models/LICENSE", `${licence.join("\n")}\n`);

// The product icon (drawn once, committed under icons/).
fs.copyFileSync(path.join(ui, "..", "icons", "tavlendo-icon.png"), path.join(dist, "tavlendo-icon.png"));
