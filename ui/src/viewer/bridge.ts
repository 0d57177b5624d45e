// What the document operations need of the viewer, over its plug-in registry: open, retry and close
// documents, finish pending annotation edits, and export a document as PDF bytes.
import type { PluginRegistry } from "@embedpdf/core";
import { AnnotationPlugin } from "@embedpdf/plugin-annotation";
import { DocumentManagerPlugin } from "@embedpdf/plugin-document-manager";
import { ExportPlugin } from "@embedpdf/plugin-export";
import { SelectionPlugin } from "@embedpdf/plugin-selection";
import type { PdfErrorReason, Task } from "@embedpdf/models";

export type LoadOutcome = { kind: "loaded"; pageCount: number } | { kind: "failed"; message: string };

export interface ViewerBridge {
  ready(): boolean;
  // Hands the bytes over to the viewer (the array is emptied: the caller keeps no copy). Rejects when the viewer refuses the document (e.g. too many open);
  // otherwise answers how loading ended (a password error is a "failed" load, the tab stays).
  open(id: string, name: string, bytes: Uint8Array, password: string | null): Promise<LoadOutcome>;
  retry(id: string, password: string): Promise<LoadOutcome>;
  close(id: string): Promise<void>;
  activate(id: string): void;
  // Ends the active tool, the annotation selection and the text selection, and takes focus from the
  // focused element. Answers whether any of them could still have an annotation edit on its way to the
  // annotation state: an active tool, a selected annotation or a focused editable element.
  endEditing(id: string): boolean;
  hasPendingAnnotations(id: string): boolean;
  commitAnnotations(id: string): Promise<void>;
  exportCopy(id: string): Promise<Uint8Array>;
  // One page as a new PDF of that page alone (its content, resources and boxes; not encrypted).
  exportPage(id: string, pageIndex: number): Promise<Uint8Array>;
}

export function taskPromise<R>(task: Task<R, PdfErrorReason>): Promise<R> {
  return new Promise((resolve, reject) =>
    task.wait(resolve, (failure) => {
      const reason = failure.reason as { message?: string } | undefined;
      reject(new Error(reason?.message ?? failure.type ?? "viewer task failed"));
    }),
  );
}

function outcomeOf(task: Task<unknown, PdfErrorReason>): Promise<LoadOutcome> {
  return new Promise((resolve) =>
    task.wait(
      (doc) => resolve({ kind: "loaded", pageCount: (doc as { pageCount?: number })?.pageCount ?? 0 }),
      (failure) => resolve({ kind: "failed", message: (failure.reason as { message?: string })?.message ?? "" }),
    ),
  );
}

export function createViewerBridge(registry: PluginRegistry): ViewerBridge {
  const plugin = <T>(id: string) => {
    const found = registry.getPlugin(id) as { provides(): T } | null;
    if (!found) throw new Error(`viewer plug-in ${id} is missing`);
    return found.provides();
  };
  const manager = () => plugin<ReturnType<DocumentManagerPlugin["provides"]>>(DocumentManagerPlugin.id);
  const annotations = (id: string) => plugin<ReturnType<AnnotationPlugin["provides"]>>(AnnotationPlugin.id).forDocument(id);

  return {
    ready: () => !registry.isDestroyed?.(),
    async open(id, name, bytes, password) {
      // The buffer moves to the engine's worker (not copied): the caller's array is empty afterwards.
      // A view into a larger buffer hands on a copy of just its bytes.
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength && bytes.buffer instanceof ArrayBuffer;
      const buffer = whole ? (bytes.buffer as ArrayBuffer) : bytes.slice().buffer;
      const response = await taskPromise(
        manager().openDocumentBuffer({ buffer, name, documentId: id, password: password ?? undefined, autoActivate: false }),
      );
      return outcomeOf(response.task as Task<unknown, PdfErrorReason>);
    },
    async retry(id, password) {
      const response = await taskPromise(manager().retryDocument(id, { password }));
      return outcomeOf(response.task as Task<unknown, PdfErrorReason>);
    },
    async close(id) {
      await taskPromise(manager().closeDocument(id));
    },
    activate(id) {
      if (manager().isDocumentOpen(id)) manager().setActiveDocument(id);
    },
    endEditing(id) {
      const scope = annotations(id);
      const tool = scope.getActiveTool() !== null;
      const selected = scope.getSelectedAnnotationIds().length > 0;
      if (tool) scope.setActiveTool(null);
      scope.deselectAnnotation();
      plugin<ReturnType<SelectionPlugin["provides"]>>(SelectionPlugin.id).forDocument(id).clear();
      const focused = document.activeElement as HTMLElement | null;
      const typing = focused !== null && (focused.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(focused.tagName));
      focused?.blur?.();
      return tool || selected || typing;
    },
    hasPendingAnnotations(id) {
      return annotations(id).getState().hasPendingChanges === true;
    },
    async commitAnnotations(id) {
      await taskPromise(annotations(id).commit());
    },
    async exportCopy(id) {
      const buffer = await taskPromise(plugin<ReturnType<ExportPlugin["provides"]>>(ExportPlugin.id).forDocument(id).saveAsCopy());
      return new Uint8Array(buffer);
    },
    async exportPage(id, pageIndex) {
      const doc = registry.getStore().getState().core.documents[id]?.document;
      if (!doc) throw new Error(`document ${id} is not open`);
      const buffer = await taskPromise(registry.getEngine().extractPages(doc, [pageIndex]));
      return new Uint8Array(buffer);
    },
  };
}
