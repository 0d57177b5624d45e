// The document view's printing: the print command, its spinner state and the range dialog.
import { useRegistry } from "@embedpdf/core/react";
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import type { DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { pendingPageChanges } from "../documents/pendingPageChanges";
import { platform } from "../platform";
import { taskPromise } from "../viewer/bridge";
import type { PrintSelection } from "./pageRange";
import { PrintRangeDialog } from "./PrintRangeDialog";
import { printSelection, printStart, type PrintDeps } from "./printFlow";

// The documents whose range dialog is open. Kept outside the view: applying pending page changes
// before printing reloads the document, which rebuilds its view.
const asking = createStore<Record<string, boolean>>(() => ({}));
const setAsking = (id: string, open: boolean) => asking.setState({ [id]: open });

export function usePrint(documentId: string, documents: DocumentStore, actions: DocumentActions, currentPage: number) {
  const { registry } = useRegistry();
  const [printing, setPrinting] = useState(false);
  const askingHere = useStore(asking, (s) => s[documentId] === true);
  const busy = useRef(askingHere);

  const deps = useMemo<PrintDeps>(
    () => ({
      platform,
      record: (id) => documents.get(id),
      exportBytes: async (id) => (await actions.exportBytes(id)).bytes,
      async viewerPrintBytes(id, pageRange) {
        if (!registry) throw new Error("viewer not ready");
        const doc = registry.getStore().getState().core.documents[id]?.document;
        if (!doc) throw new Error("document not loaded");
        const buffer = await taskPromise(registry.getEngine().preparePrintDocument(doc, { includeAnnotations: true, pageRange: pageRange ?? undefined }));
        return new Uint8Array(buffer);
      },
      flushPending: (id) => pendingPageChanges.flush(id),
    }),
    [documents, actions, registry],
  );

  const run = useCallback(
    async (selection: PrintSelection) => {
      busy.current = true;
      setPrinting(true);
      try {
        await printSelection(deps, documentId, selection);
      } finally {
        busy.current = false;
        setPrinting(false);
      }
    },
    [deps, documentId],
  );

  const start = useCallback(async () => {
    const wasBusy = busy.current;
    busy.current = true;
    let outcome: Awaited<ReturnType<typeof printStart>> = "stop";
    try {
      outcome = await printStart(deps, documentId, wasBusy);
    } finally {
      if (!wasBusy) busy.current = false;
    }
    if (wasBusy || outcome === "stop") return;
    if (outcome === "all") void run({ kind: "all" });
    else {
      busy.current = true;
      setAsking(documentId, true);
    }
  }, [deps, documentId, run]);

  const total = documents.get(documentId)?.pageCount ?? 0;
  const dialog: ReactNode = askingHere ? (
    <PrintRangeDialog
      current={currentPage}
      total={total}
      onCancel={() => {
        busy.current = false;
        setAsking(documentId, false);
      }}
      onPrint={(selection) => {
        setAsking(documentId, false);
        void run(selection);
      }}
    />
  ) : null;

  return { printing, start, dialog };
}
