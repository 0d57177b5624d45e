// Recognition inside the page: every page without text rendered to a picture, read by the in-page
// engine, its words handed to the back end, which writes the invisible text layer.
import { translate } from "../i18n/i18n";
import type { Progress } from "../platform/types";
import { countCodePoints, ocrRenderScale, parseOcrTsv, type OcrPageResult, type OcrSummary, type PageText } from "./ocrText";
import type { LocalOcrLanguage } from "./ocrWorker";

export interface OcrPageInfo {
  // Points, as the page is stored (before its rotation).
  width: number;
  height: number;
  // The page's rotation in quarter turns.
  quarterTurns: number;
}

// What a run needs of the viewer's engine and its open document.
export interface OcrViewerPages {
  pageCount: number;
  page(index: number): OcrPageInfo;
  // A glyph on the page that is neither empty nor a space.
  hasText(index: number): Promise<boolean>;
  // The page turned by its rotation, without annotations and form fields, as a PNG picture.
  render(index: number, scale: number): Promise<{ png: Blob; width: number; height: number }>;
}

export interface OcrRecogniser {
  recognize(png: Blob): Promise<{ tsv: string; rotateRadians: number }>;
  terminate(): Promise<void>;
}

export interface RunControl {
  cancelled(): boolean;
  progress(progress: Progress): void;
}

export interface LocalOcrDeps {
  pages: OcrViewerPages | null;
  createRecogniser(language: LocalOcrLanguage): Promise<OcrRecogniser>;
  appendOcrText(bytes: Uint8Array, pages: PageText[]): Promise<Uint8Array>;
}

export function checkCancelled(control: RunControl): void {
  if (control.cancelled()) throw new Error(translate("ocr.local.cancelled"));
}

export function requirePages(pages: OcrViewerPages | null): OcrViewerPages {
  if (!pages) throw new Error(translate("updates.unreadable"));
  return pages;
}

export async function runLocalOcr(
  bytes: Uint8Array,
  language: LocalOcrLanguage,
  force: boolean,
  deps: LocalOcrDeps,
  control: RunControl,
): Promise<{ bytes: Uint8Array; report: OcrSummary }> {
  const pages = requirePages(deps.pages);
  const recogniser = await deps.createRecogniser(language);
  try {
    const n = pages.pageCount;
    const results: OcrPageResult[] = [];
    const texts: PageText[] = [];
    for (let e = 0; e < n; e++) {
      checkCancelled(control);
      control.progress({ done: e, total: n });
      if (!force && (await pages.hasText(e))) {
        results.push({ pageIndex: e, skippedHasText: true, words: 0, chars: 0 });
        continue;
      }
      const info = pages.page(e);
      const rot = (((info.quarterTurns % 4) + 4) % 4) * 90;
      const turned = rot % 180 !== 0;
      const w = turned ? info.height : info.width;
      const h = turned ? info.width : info.height;
      const picture = await pages.render(e, ocrRenderScale(w, h));
      const { tsv, rotateRadians } = await recogniser.recognize(picture.png);
      const words = parseOcrTsv(tsv, picture.width, picture.height, w, h, rotateRadians);
      results.push({ pageIndex: e, skippedHasText: false, words: words.length, chars: countCodePoints(words) });
      if (words.length > 0) texts.push({ pageIndex: e, rotation: rot, words });
    }
    checkCancelled(control);
    const out = texts.length > 0 ? await deps.appendOcrText(bytes, texts) : bytes.slice();
    control.progress({ done: n, total: n });
    return { bytes: out, report: { pages: results, totalWords: results.reduce((s, p) => s + p.words, 0) } };
  } finally {
    await recogniser.terminate().catch((failure) => console.warn("OCR worker did not stop", failure));
  }
}
