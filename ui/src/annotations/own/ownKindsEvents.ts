// What the own-kind renderers tell the document view (a link to follow, an edit that ended), and
// whether a document's view is in annotate mode.
import type { PdfLinkTarget } from "@embedpdf/models";

export type OwnKindsEvent = { type: "followLink"; documentId: string; target: PdfLinkTarget | undefined } | { type: "editEnded"; documentId: string };

type Listener = (event: OwnKindsEvent) => void;

const listeners = new Set<Listener>();
const modes = new Map<string, () => boolean>();

export const ownKindsEvents = {
  emit(event: OwnKindsEvent): void {
    for (const listener of [...listeners]) listener(event);
  },
  listen(listener: Listener): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  // The view of a document says whether it is annotating (a click on a link selects it) or viewing
  // (a click follows it).
  setAnnotating(documentId: string, annotating: (() => boolean) | null): void {
    if (annotating) modes.set(documentId, annotating);
    else modes.delete(documentId);
  },
  isAnnotating(documentId: string): boolean {
    return modes.get(documentId)?.() ?? false;
  },
};
