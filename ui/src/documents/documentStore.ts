// The window's open documents in tab order and the current view (the desk, home or one document).
import { createStore } from "zustand/vanilla";
import type { FileSnapshot } from "../platform/types";

export interface DocumentRecord {
  id: string;
  name: string;
  path: string | null;
  snapshot: FileSnapshot | null;
  dirty: boolean;
  pageCount: number | null;
  password: string | null;
  saving: boolean;
  suggestedDir: string | null;
  editGeneration: number;
  processing: number;
  replacing: boolean;
  renderRevision: number;
  // Opened from a path: while the viewer loads the bytes, the view shows the back end's drawing of page 1.
  earlyPage?: boolean;
}

export type DocumentView = { kind: "desk" } | { kind: "home" } | { kind: "doc"; id: string };

export interface DocumentState {
  docs: DocumentRecord[];
  view: DocumentView;
}

export const START_VIEW: DocumentView = { kind: "home" };
export const DESK_VIEW: DocumentView = { kind: "desk" };

export type NewRecord = Omit<DocumentRecord, "editGeneration" | "processing" | "replacing" | "renderRevision">;

export function isBusy(record: DocumentRecord): boolean {
  return record.dirty || record.saving || record.processing > 0;
}

// `startView`: the desk on the desktop, home in the preview.
export function createDocumentStore(startView: DocumentView = START_VIEW) {
  const store = createStore<DocumentState>(() => ({ docs: [], view: startView }));
  const { getState, setState } = store;

  const find = (id: string) => getState().docs.find((d) => d.id === id);

  const patchRecord = (id: string, change: (record: DocumentRecord) => DocumentRecord) =>
    setState((s) => ({ docs: s.docs.map((d) => (d.id === id ? change(d) : d)) }));

  return {
    store,
    get: find,
    docs: () => getState().docs,
    view: () => getState().view,
    add(record: NewRecord): void {
      const full: DocumentRecord = { ...record, editGeneration: 0, processing: 0, replacing: false, renderRevision: 0 };
      setState((s) => ({ docs: [...s.docs, full], view: { kind: "doc", id: full.id } }));
    },
    // Merges the patch; an update that sets dirty counts as an edit.
    update(id: string, patch: Partial<DocumentRecord>): void {
      patchRecord(id, (d) => ({ ...d, ...patch, editGeneration: patch.dirty === true ? d.editGeneration + 1 : d.editGeneration }));
    },
    // The content was replaced by new bytes: merges the patch, counts a new render revision and moves
    // the edit generation on, so that bytes exported before can no longer pass for the content.
    replaced(id: string, patch: Partial<DocumentRecord>): void {
      patchRecord(id, (d) => ({ ...d, ...patch, editGeneration: d.editGeneration + 1, renderRevision: d.renderRevision + 1 }));
    },
    // The save of the bytes exported at `generation` succeeded. An edit or a replaced content since
    // leaves the document dirty (and its page count), as the view is not what the file now holds,
    // while path, name and snapshot move to the saved file.
    markSaved(id: string, generation: number, patch: Pick<DocumentRecord, "path" | "name" | "snapshot"> & { pageCount: number | null }): void {
      patchRecord(id, (d) => {
        const current = d.editGeneration === generation;
        return {
          ...d,
          path: patch.path,
          name: patch.name,
          snapshot: patch.snapshot,
          dirty: !current,
          pageCount: current ? patch.pageCount : d.pageCount,
        };
      });
    },
    // Drops the record; when it was the view, the view moves to the record now at its place, else to
    // the new last one, else to the start view.
    remove(id: string): void {
      setState((s) => {
        const index = s.docs.findIndex((d) => d.id === id);
        if (index < 0) return s;
        const docs = s.docs.filter((d) => d.id !== id);
        let view = s.view;
        if (view.kind === "doc" && view.id === id) {
          const next = docs[index] ?? docs[docs.length - 1];
          view = next ? { kind: "doc", id: next.id } : startView;
        }
        return { docs, view };
      });
    },
    reorder(id: string, index: number): void {
      setState((s) => {
        const from = s.docs.findIndex((d) => d.id === id);
        if (from < 0) return s;
        const to = Math.max(0, Math.min(s.docs.length - 1, Math.trunc(index)));
        if (to === from) return s;
        const docs = [...s.docs];
        const [moved] = docs.splice(from, 1);
        docs.splice(to, 0, moved);
        return { docs };
      });
    },
    show(view: DocumentView): void {
      setState({ view });
    },
    // Counts a running operation that must not overlap a save, a move or a close; the release
    // undoes it once.
    guard(id: string): () => void {
      patchRecord(id, (d) => ({ ...d, processing: d.processing + 1 }));
      let released = false;
      return () => {
        if (released) return;
        released = true;
        patchRecord(id, (d) => ({ ...d, processing: Math.max(0, d.processing - 1) }));
      };
    },
  };
}

export type DocumentStore = ReturnType<typeof createDocumentStore>;
