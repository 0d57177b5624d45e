// The pure parts of recognising pages: the render scale, the engine's TSV turned into words in page
// points, the remembered language and the choice of an installed recogniser.

// A recognised word in PDF points, origin at the bottom left of the displayed page.
export interface OcrWord {
  text: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

// The words of one page, as the back end writes them into the text layer.
export interface PageText {
  pageIndex: number;
  rotation: number;
  words: OcrWord[];
}

export interface OcrPageResult {
  pageIndex: number;
  skippedHasText: boolean;
  words: number;
  chars: number;
}

export interface OcrSummary {
  pages: OcrPageResult[];
  totalWords: number;
}

export type OcrChoice = "auto" | "en" | "ja";

export const OCR_LANGUAGE_KEY = "tavlendo.ocr.language.v1";

const MAX_DPI_SCALE = 300 / 72;
const MAX_SIDE_PX = 6000;
const MAX_PIXELS = 16_000_000;

// The scale that keeps a rendering at most 300 dpi, 6,000 pixels on the longer side and 16 million
// pixels in all.
export function ocrRenderScale(width: number, height: number): number {
  if (!Number.isFinite(width) || !Number.isFinite(height) || width <= 0 || height <= 0) throw new Error("Invalid OCR page size");
  return Math.min(MAX_DPI_SCALE, MAX_SIDE_PX / Math.max(width, height), Math.sqrt(MAX_PIXELS / (width * height)));
}

function positive(text: string | undefined): number | null {
  const n = Number(text);
  return text !== undefined && text.trim() !== "" && Number.isFinite(n) && n > 0 ? n : null;
}

// Words of the engine's TSV output. bw × bh is the bitmap the engine was given, w × h the displayed
// page in points, rotation the angle (radians) the engine turned the image by before recognising.
export function parseOcrTsv(tsv: string, bw: number, bh: number, w: number, h: number, rotation: number): OcrWord[] {
  const rows = tsv.split(/\r?\n/).slice(1).map((line) => line.split("\t"));
  const pageRow = rows.find((r) => r[0] === "1");
  const pw = positive(pageRow?.[8]) ?? bw;
  const ph = positive(pageRow?.[9]) ?? bh;
  const theta = Number.isFinite(rotation) ? -rotation : 0;
  const cos = Math.cos(theta);
  const sin = Math.sin(theta);
  const words: OcrWord[] = [];
  for (const row of rows) {
    if (row.length < 12 || row[0] !== "5") continue;
    const [left, top, width, height, confidence] = row.slice(6, 11).map((c) => (c.trim() === "" ? NaN : Number(c)));
    const text = row.slice(11).join("\t").trim();
    if (!text || ![left, top, width, height, confidence].every(Number.isFinite)) continue;
    if (confidence < 0 || width <= 0 || height <= 0 || left < 0 || top < 0) continue;
    if (left + width > pw + 1 || top + height > ph + 1) continue;
    const xs: number[] = [];
    const ys: number[] = [];
    for (const [px, py] of [
      [left, top],
      [left + width, top],
      [left, top + height],
      [left + width, top + height],
    ]) {
      const dx = px - pw / 2;
      const dy = py - ph / 2;
      xs.push(dx * cos - dy * sin + bw / 2);
      ys.push(dx * sin + dy * cos + bh / 2);
    }
    const minX = Math.max(0, Math.min(...xs));
    const maxX = Math.min(bw, Math.max(...xs));
    const minY = Math.max(0, Math.min(...ys));
    const maxY = Math.min(bh, Math.max(...ys));
    if (maxX <= minX || maxY <= minY) continue;
    words.push({
      text,
      x: (minX * w) / bw,
      y: h - (maxY * h) / bh,
      width: ((maxX - minX) * w) / bw,
      height: ((maxY - minY) * h) / bh,
    });
  }
  return words;
}

// The remembered choice: "mn" reads as "auto"; anything unknown as nothing.
export function normalizeOcrLanguage(stored: unknown): OcrChoice | null {
  if (stored === "mn" || stored === "auto") return "auto";
  if (stored === "en" || stored === "ja") return stored;
  return null;
}

// The first installed tag whose primary part (before "-" or "_", lower case) is the choice.
export function pickInstalledLanguage(choice: string, installed: readonly string[]): string | null {
  return installed.find((tag) => tag.split(/[-_]/)[0].toLowerCase() === choice) ?? null;
}

export function readOcrLanguage(storage: Storage | null): OcrChoice | null {
  try {
    return normalizeOcrLanguage(storage?.getItem(OCR_LANGUAGE_KEY));
  } catch {
    return null;
  }
}

export function rememberOcrLanguage(storage: Storage | null, choice: OcrChoice): void {
  try {
    storage?.setItem(OCR_LANGUAGE_KEY, choice);
  } catch {
    // Not remembered: the next dialog starts from the previous choice.
  }
}

export function countCodePoints(words: readonly OcrWord[]): number {
  return words.reduce((n, w) => n + [...w.text].length, 0);
}

export function readSummary(report: unknown): OcrSummary {
  const value = (report ?? {}) as { pages?: unknown; totalWords?: unknown };
  const pages = Array.isArray(value.pages)
    ? value.pages.map((p: Record<string, unknown>) => ({
        pageIndex: Number(p?.pageIndex ?? 0),
        skippedHasText: p?.skippedHasText === true,
        words: Number(p?.words ?? 0),
        chars: Number(p?.chars ?? 0),
      }))
    : [];
  const totalWords = typeof value.totalWords === "number" ? value.totalWords : pages.reduce((n, p) => n + p.words, 0);
  return { pages, totalWords };
}
