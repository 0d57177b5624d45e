// Screenshots of the real window and what poppler reads back from written PDFs.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { decodePng } from "./png.mjs";

export const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");

// Writes the window's screenshot to the screenshot folder and answers it decoded.
export async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  return decodePng(png);
}

export function pageCount(file) {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file]).toString())[1]);
}

// The text of each page, trimmed (in reading layout unless `layout` is false).
export function pageTexts(file, { layout = true, password = null } = {}) {
  const args = [...(password ? ["-upw", password] : []), ...(layout ? ["-layout"] : []), file, "-"];
  return execFileSync("pdftotext", args).toString().split("\f").slice(0, -1).map((t) => t.trim());
}
