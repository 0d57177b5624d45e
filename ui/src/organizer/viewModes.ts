// The view mode of each document ("view", "annotate" or "pages"), kept for the window's life so that
// it outlives a rebuild of the view, and the rule for leaving "pages": its pending changes apply first.
export type ViewMode = "view" | "annotate" | "pages";

const modes = new Map<string, ViewMode>();

export const documentModeMemory = {
  get: (id: string): ViewMode => modes.get(id) ?? "view",
  set: (id: string, mode: ViewMode) => void modes.set(id, mode),
};

// Switches `id` to `target`; leaving "pages" flushes the pending page changes and stays when they fail.
export async function switchMode(
  id: string,
  current: ViewMode,
  target: ViewMode,
  pending: { has(id: string): boolean; flush(id: string): Promise<boolean> },
  memory: { set(id: string, mode: ViewMode): void } = documentModeMemory,
): Promise<ViewMode> {
  if (current === "pages" && target !== "pages" && pending.has(id)) {
    memory.set(id, target);
    if (!(await pending.flush(id))) {
      memory.set(id, "pages");
      return "pages";
    }
    return target;
  }
  memory.set(id, target);
  return target;
}
