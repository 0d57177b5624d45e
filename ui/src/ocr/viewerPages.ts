// The pages of a document open in the viewer, as a recognition run reads them: sizes, whether a
// page holds text, and a page drawn to a PNG picture by the viewer's engine.
import type { CoreState, PluginRegistry } from "@embedpdf/core";
import type { PdfEngine, PdfErrorReason, PdfPageObject, Task } from "@embedpdf/models";
import { taskPromise } from "../viewer/bridge";
import type { OcrViewerPages } from "./runLocalOcr";

async function pictureSize(png: Blob): Promise<{ width: number; height: number }> {
  const bitmap = await createImageBitmap(png);
  try {
    return { width: bitmap.width, height: bitmap.height };
  } finally {
    bitmap.close();
  }
}

export function viewerPages(registry: PluginRegistry | null, documentId: string): OcrViewerPages | null {
  if (!registry) return null;
  let engine: PdfEngine;
  try {
    engine = registry.getEngine();
  } catch {
    return null;
  }
  const state = registry.getStore().getState() as unknown as { core: CoreState };
  const doc = state.core.documents[documentId]?.document;
  if (!engine || !doc) return null;
  const pageAt = (index: number): PdfPageObject => doc.pages[index];
  return {
    pageCount: doc.pageCount,
    page(index) {
      const page = pageAt(index);
      return { width: page.size.width, height: page.size.height, quarterTurns: page.rotation };
    },
    async hasText(index) {
      const glyphs = await taskPromise(engine.getPageGlyphs(doc, pageAt(index)));
      return glyphs.some((g) => !g.isEmpty && !g.isSpace);
    },
    async render(index, scale) {
      const page = pageAt(index);
      const task = engine.renderPage(doc, page, {
        scaleFactor: scale,
        rotation: page.rotation,
        dpr: 1,
        withAnnotations: false,
        withForms: false,
        imageType: "image/png",
      }) as Task<Blob, PdfErrorReason>;
      const png = await taskPromise(task);
      return { png, ...(await pictureSize(png)) };
    },
  };
}
