// The shared corpus of real-world PDF files (TAVLENDO_CORPUS, else ../shared/corpus beside the checkout).
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
export const corpus = path.resolve(process.env.TAVLENDO_CORPUS ?? path.join(root, "..", "shared", "corpus"));

// Files that open without a password and that qpdf reads cleanly or repairs: their paths and page counts.
export function usableFiles() {
  const [header, ...lines] = fs.readFileSync(path.join(corpus, "manifest.tsv"), "utf8").trim().split("\n");
  const columns = header.split("\t");
  const at = (name) => columns.indexOf(name);
  return lines
    .map((line) => line.split("\t"))
    .filter((f) => /^[0-9]{1,5}$/.test(f[at("qpdf_pages")]) && Number(f[at("qpdf_pages")]) > 0)
    .filter((f) => ["0", "3"].includes(f[at("qpdf_check")]) && f[at("encrypted")] !== "user-password")
    .map((f) => ({ file: path.join(corpus, f[at("path")]), pages: Number(f[at("qpdf_pages")]) }));
}
