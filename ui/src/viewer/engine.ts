// The viewer's PDF engine: PDFium (WebAssembly) in a worker. The worker runs from a blob: address, so
// every URL handed to it is absolute; the fallback fonts are our own copies (the library's default
// reaches for a CDN). The config object is created once: a new object per render re-creates the engine.
import { usePdfiumEngine } from "@embedpdf/engines/react";
import { FontCharset, type PdfEngine } from "@embedpdf/models";
import { useEffect, useState } from "react";

export const ENGINE_WASM_PATH = "/embedpdf/pdfium.wasm";
export const ENGINE_FONT_PATH = "/embedpdf/fonts";
export const ENGINE_READY_TIMEOUT_MS = 30_000;

function absolute(path: string): string {
  return new URL(path, window.location.href).href;
}

export const ENGINE_CONFIG = {
  wasmUrl: absolute(ENGINE_WASM_PATH),
  worker: true,
  fontFallback: {
    fonts: {
      [FontCharset.SHIFTJIS]: [
        { url: absolute(`${ENGINE_FONT_PATH}/NotoSansJP-Regular.otf`), weight: 400 },
        { url: absolute(`${ENGINE_FONT_PATH}/NotoSansJP-Bold.otf`), weight: 700 },
      ],
    },
  },
};

export interface ViewerEngine {
  engine: PdfEngine | null;
  error: Error | null;
  // The engine answered a first request (its worker started and loaded the module).
  ready: boolean;
}

export function useViewerEngine(): ViewerEngine {
  const { engine, error } = usePdfiumEngine(ENGINE_CONFIG);
  const [ready, setReady] = useState(false);
  const [probeError, setProbeError] = useState<Error | null>(null);
  useEffect(() => {
    if (!engine) return;
    let live = true;
    // Any request waits for the worker to be ready; a failed worker start rejects it.
    engine.closeAllDocuments().wait(
      () => live && setReady(true),
      (failure) => live && setProbeError(new Error(String((failure.reason as { message?: string })?.message ?? failure.reason))),
    );
    return () => {
      live = false;
    };
  }, [engine]);
  return { engine, error: error ?? probeError, ready };
}
