// The document view's print command: when it may start, and how a choice of pages becomes the bytes
// that are printed.
import { showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentRecord } from "../documents/documentStore";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import { isRangeError, pageListForPrint, printPageRangeText, type PrintSelection } from "./pageRange";
import { printPdfBytes } from "./printBytes";

export interface PrintDeps {
  platform: Pick<PlatformAdapter, "kind" | "preparePrint" | "applyPageOps" | "openPrintPreview">;
  record(id: string): DocumentRecord | undefined;
  // The document's bytes after pending annotation edits were committed.
  exportBytes(id: string): Promise<Uint8Array>;
  // The viewer's own print preparation (used for documents with a password): the pages of the range
  // text ("1,2,5"; null = all) with their annotations, as an unprotected PDF.
  viewerPrintBytes(id: string, pageRange: string | null): Promise<Uint8Array>;
  flushPending(id: string): Promise<boolean>;
}

export type PrintStart = "stop" | "all" | "ask";

// Step one of printing: whether it may start, and whether to ask for pages first.
export async function printStart(deps: PrintDeps, id: string, busy: boolean): Promise<PrintStart> {
  const record = deps.record(id);
  if (!record) return "stop";
  if (record.processing > 0) {
    showToast(translate("viewer.waitBeforePrint"), "info");
    return "stop";
  }
  if (busy) return "stop";
  if (!(await deps.flushPending(id))) return "stop";
  return (deps.record(id)?.pageCount ?? 0) <= 1 ? "all" : "ask";
}

// Prints the chosen pages; every failure ends in one error toast. Answers whether the print dialog opened.
export async function printSelection(deps: PrintDeps, id: string, selection: PrintSelection): Promise<boolean> {
  const record = deps.record(id);
  if (!record) return false;
  const list = pageListForPrint(selection, record.pageCount ?? 0);
  if (isRangeError(list)) {
    showToast(translate(list.key, list.params), "error");
    return false;
  }
  try {
    let bytes: Uint8Array;
    if (record.password) {
      bytes = await deps.viewerPrintBytes(id, list ? printPageRangeText(list) : null);
    } else {
      bytes = await deps.platform.preparePrint(await deps.exportBytes(id));
      if (list) {
        const pages = list.map((index) => ({ source: { kind: "current" }, index, rotate: 0 }));
        bytes = await deps.platform.applyPageOps(bytes, pages, null);
      }
    }
    await printPdfBytes(deps.platform, bytes);
    return true;
  } catch (failure) {
    showToast(translate("viewer.printErrorDetail", { error: errorDetail(failure) }), "error");
    return false;
  }
}
