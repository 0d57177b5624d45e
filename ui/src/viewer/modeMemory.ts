// The view mode of each open document, kept for the life of the window so that a rebuilt view
// comes back in the mode it had.
export type ViewMode = "view" | "annotate" | "pages";

const modes = new Map<string, ViewMode>();

export const DocumentModeMemory = {
  get(documentId: string): ViewMode {
    return modes.get(documentId) ?? "view";
  },
  set(documentId: string, mode: ViewMode): void {
    modes.set(documentId, mode);
  },
};
