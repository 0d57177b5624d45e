// Pure rules of the workspace: the window title and moving through the views with Ctrl+Tab.
import type { DocumentRecord, DocumentView } from "../documents/documentStore";

export const APP_TITLE = "Tavlendo";

export function windowTitle(active: Pick<DocumentRecord, "name" | "dirty"> | undefined): string {
  if (!active) return APP_TITLE;
  return `${active.dirty ? "● " : ""}${active.name} - ${APP_TITLE}`;
}

// The sequence is the desk, home, then the documents in tab order; it wraps around.
export function nextView(view: DocumentView, ids: string[], step: 1 | -1): DocumentView {
  const sequence: DocumentView[] = [{ kind: "desk" }, { kind: "home" }, ...ids.map((id): DocumentView => ({ kind: "doc", id }))];
  const at = view.kind === "doc" ? Math.max(1, ids.indexOf(view.id) + 2) : view.kind === "home" ? 1 : 0;
  return sequence[(at + step + sequence.length) % sequence.length];
}
