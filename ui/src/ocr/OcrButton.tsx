// The document view's OCR button, with the modal progress box of a run.
import { useRegistry } from "@embedpdf/core/react";
import { PdfAnnotationSubtype, PdfBlendMode, uuidV4 } from "@embedpdf/models";
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { Loader2, ScanText } from "lucide-react";
import { useEffect } from "react";
import { useStore } from "zustand";
import { showDialog, showToast } from "../dialogs/dialogStore";
import type { DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { useT } from "../i18n/i18n";
import { platform } from "../platform";
import "./ocr.css";
import { ocrRuns, requestOcrCancel, startOcr, type RunState } from "./ocrRun";
import { createOcrWorker } from "./ocrWorker";
import type { OcrRecogniser } from "./runLocalOcr";
import { viewerPages } from "./viewerPages";

async function createRecogniser(language: "mn" | "en"): Promise<OcrRecogniser> {
  const worker = await createOcrWorker(language);
  return {
    async recognize(png) {
      const { data } = await worker.recognize(png, { rotateAuto: true }, { text: true, tsv: true });
      return { tsv: data.tsv ?? "", rotateRadians: data.rotateRadians ?? 0 };
    },
    terminate: async () => void (await worker.terminate()),
  };
}

function pageStorage(): Storage | null {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

declare global {
  interface Window {
    // End-to-end tests only: an edit made while a run goes (the window is modal then).
    __tvOcrTest?: { highlight(documentId: string): void };
  }
}

function useTestEdit(): void {
  const { provides: annotation } = useAnnotationCapability();
  useEffect(() => {
    if (navigator.webdriver !== true || !annotation) return;
    window.__tvOcrTest = {
      highlight(documentId) {
        const notes = annotation.forDocument(documentId);
        const rect = { origin: { x: 60, y: 60 }, size: { width: 200, height: 30 } };
        notes.createAnnotation(0, {
          id: uuidV4(),
          type: PdfAnnotationSubtype.HIGHLIGHT,
          pageIndex: 0,
          rect,
          segmentRects: [rect],
          color: "#FFCD45",
          strokeColor: "#FFCD45",
          opacity: 1,
          blendMode: PdfBlendMode.Multiply,
          created: new Date(),
        } as Parameters<typeof notes.createAnnotation>[1]);
      },
    };
  }, [annotation]);
}

export function OcrButton({ documentId, disabled, documents, actions }: { documentId: string; disabled: boolean; documents: DocumentStore; actions: DocumentActions }) {
  const t = useT();
  const { registry } = useRegistry();
  const run = useStore(ocrRuns, (s) => s[documentId]);
  useTestEdit();
  const start = () =>
    void startOcr(documentId, {
      platform,
      local: { createRecogniser, appendOcrText: (bytes, pages) => platform.appendOcrText(bytes, pages) },
      document: (id) => documents.get(id),
      replaceContent: actions.replaceContent,
      pages: (id) => viewerPages(registry, id),
      storage: pageStorage(),
      showDialog,
      showToast,
    });
  return (
    <>
      <button
        className="tv-icon-button"
        title={t("core.ocrTooltip")}
        aria-label={t("core.ocrTooltip")}
        disabled={disabled || run !== undefined}
        onClick={start}
        data-testid="ocr-button"
      >
        {run ? <Loader2 className="tv-spin" size={18} /> : <ScanText size={18} />}
      </button>
      {run && <OcrProgress documentId={documentId} run={run} />}
    </>
  );
}

function OcrProgress({ documentId, run }: { documentId: string; run: RunState }) {
  const t = useT();
  const { done, total } = run.progress;
  const percent = total > 0 ? Math.min(100, (done / total) * 100) : 5;
  return (
    <div className="tv-dialog-backdrop" data-modal="" data-testid="ocr-progress">
      <div className="tv-dialog tv-ocr-progress" role="dialog" aria-modal="true" aria-labelledby="tv-ocr-progress-title">
        <h2 id="tv-ocr-progress-title">{t("core.ocrProgress")}</h2>
        <div className="tv-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)}>
          <div className="tv-progress-fill" style={{ width: `${percent}%` }} />
        </div>
        <p className="tv-ocr-progress-line" data-testid="ocr-progress-line">
          {total > 0 ? t("core.ocrPages", { done, total }) : t("core.preparing")}
        </p>
        <button className="tv-plain-button tv-link" disabled={run.cancelRequested} onClick={() => requestOcrCancel(documentId)} data-testid="ocr-cancel">
          {t("core.cancel")}
        </button>
      </div>
    </div>
  );
}
