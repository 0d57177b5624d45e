// The in-page OCR engine (Tesseract compiled to WebAssembly), loaded from the page's own assets only:
// worker script, engine cores and models are served by the shell, never from a CDN.
import { createWorker, OEM, PSM, type Worker } from "tesseract.js";

export type LocalOcrLanguage = "mn" | "en";

export function ocrModels(language: LocalOcrLanguage): string[] {
  return language === "mn" ? ["mon", "eng"] : ["eng"];
}

// Absolute addresses: relative ones would resolve against the worker's own address.
function own(path: string): string {
  return new URL(path, window.location.href).href;
}

export async function createOcrWorker(language: LocalOcrLanguage): Promise<Worker> {
  const worker = await createWorker(ocrModels(language), OEM.LSTM_ONLY, {
    workerPath: own("/ocr/worker.min.js"),
    corePath: own("/ocr/core"),
    langPath: own("/ocr/models"),
    gzip: false,
    workerBlobURL: false,
    cacheMethod: "none",
  });
  try {
    await worker.setParameters({
      tessedit_pageseg_mode: PSM.AUTO,
      preserve_interword_spaces: "1",
      user_defined_dpi: "300",
    });
  } catch (failure) {
    await worker.terminate();
    throw failure;
  }
  return worker;
}
