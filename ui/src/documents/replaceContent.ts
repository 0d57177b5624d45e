// One operation that turns a document's exported bytes into new content (page operations, overlays,
// text blocks, OCR): it holds the document's processing guard from start to end, so that saving,
// closing and moving wait for it, and it never reloads over an edit made while it ran.
import { translate } from "../i18n/i18n";
import type { DocumentRecord, DocumentStore } from "./documentStore";

// A document's bytes as exported, with the edit generation they were taken at.
export interface ExportedBytes {
  bytes: Uint8Array;
  editGeneration: number;
  pageCount: number | null;
}

export const CHANGED_KEY = "support.documents.changedDuring";

// The document was edited (or its content replaced) after the bytes the result was made from were
// exported; the result was dropped and the edit kept.
export class DocumentChangedError extends Error {
  constructor(key: string) {
    super(translate(key));
    this.name = "DocumentChangedError";
  }
}

export interface ReplaceDeps {
  documents: Pick<DocumentStore, "get" | "guard">;
  exportBytes(id: string): Promise<ExportedBytes>;
  reloadWith(id: string, bytes: Uint8Array, patch: Partial<DocumentRecord>): Promise<void>;
}

export interface ContentStep {
  // The document's bytes now (annotation edits committed first); remembers their edit generation.
  export(): Promise<Uint8Array>;
  // Whether the document changed since the last export, or is gone.
  changed(): boolean;
  // Fails with `DocumentChangedError` when it changed.
  check(): void;
  // Puts bytes made from the last export in the document's place (dirty unless the patch says
  // otherwise), after `check`.
  replace(bytes: Uint8Array, patch?: Partial<DocumentRecord>): Promise<void>;
}

export type ReplaceContent = <T>(id: string, work: (step: ContentStep) => Promise<T>, changedKey?: string) => Promise<T>;

// Runs `work` under the document's processing guard and answers what it answers. `changedKey` is the
// text the changed-document failure carries (its caller's wording of "your edit was kept").
export async function replaceContent<T>(deps: ReplaceDeps, id: string, work: (step: ContentStep) => Promise<T>, changedKey = CHANGED_KEY): Promise<T> {
  const release = deps.documents.guard(id);
  let generation: number | null = null;
  const step: ContentStep = {
    async export() {
      const exported = await deps.exportBytes(id);
      generation = exported.editGeneration;
      return exported.bytes;
    },
    changed() {
      if (generation === null) throw new Error("no export yet");
      return deps.documents.get(id)?.editGeneration !== generation;
    },
    check() {
      if (step.changed()) throw new DocumentChangedError(changedKey);
    },
    async replace(bytes, patch = { dirty: true }) {
      step.check();
      await deps.reloadWith(id, bytes, patch);
    },
  };
  try {
    return await work(step);
  } finally {
    release();
  }
}
