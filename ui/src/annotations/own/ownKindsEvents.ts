// What the own-kind renderers tell the document view (a link to follow, an edit that ended), and
// whether a document's view is in annotate mode.
import type { PdfAnnotationObject, PdfLinkTarget } from "@embedpdf/models";
import type { AnnotationScope } from "@embedpdf/plugin-annotation";

export type OwnKindsEvent = { type: "followLink"; documentId: string; target: PdfLinkTarget | undefined } | { type: "editEnded"; documentId: string; id: string; element: Element | null };

type Listener = (event: OwnKindsEvent) => void;

const listeners = new Set<Listener>();
const modes = new Map<string, () => boolean>();
const scopes = new Map<string, AnnotationScope>();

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
  // The annotations of a document's view, for the tools' handlers (which the viewer gives none).
  setScope(documentId: string, scope: AnnotationScope | null): void {
    if (scope) scopes.set(documentId, scope);
    else scopes.delete(documentId);
  },
  scopeOf(documentId: string): AnnotationScope | undefined {
    return scopes.get(documentId);
  },
};

// The viewer keeps the last edited text in edit mode until its page layer is pressed (and swallows
// that press): press the layer of the page holding `element` at its top left corner.
export function clearViewerEditing(element: Element | null): void {
  const layer = element?.closest(".tv-page")?.firstElementChild;
  if (!layer) return;
  const box = layer.getBoundingClientRect();
  const init = { bubbles: true, cancelable: true, clientX: box.left + 1, clientY: box.top + 1, button: 0, pointerId: 1, isPrimary: true, pointerType: "mouse" };
  layer.dispatchEvent(new PointerEvent("pointerdown", init));
  layer.dispatchEvent(new PointerEvent("pointerup", init));
}

// Updates an annotation; when it is still being created, once more after its creation was written:
// the viewer writes a creation that is under way with the fields it had when it started and then
// counts a change made meanwhile as written too.
export function updateAnnotationSafely(scope: AnnotationScope, pageIndex: number, id: string, patch: Partial<PdfAnnotationObject>): void {
  const before = scope.getAnnotationById(id)?.commitState;
  scope.updateAnnotation(pageIndex, id, patch);
  if (before !== "new") return;
  const off = scope.onStateChange(() => {
    const tracked = scope.getAnnotationById(id);
    if (!tracked) return off();
    if (tracked.commitState !== "synced") return;
    off();
    scope.updateAnnotation(pageIndex, id, patch);
  });
}

// Starts editing the own text or bubble `own` as a double click on its frame does (the viewer takes
// double clicks on the frame's interaction layer, beside the drawing).
export function startEditing(own: Element | null | undefined): void {
  const frame = own?.closest("[data-no-interaction]");
  const layer = frame ? [...frame.querySelectorAll<HTMLElement>("div")].find((d) => d.style.touchAction === "none" && d.style.outlineOffset !== "") : null;
  layer?.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true }));
}
