// The registered scan folders, the one shown, whether the scan panel is open, and when the user last
// looked at each folder.
import { createStore } from "zustand/vanilla";
import { defaultStorage, readJson, readTextList, SCAN_FOLDERS_KEY, SCAN_SEEN_KEY, writeJson, type KeyValueStorage } from "./storage";

export interface ScanFolderState {
  open: boolean;
  folders: string[];
  current: string | null;
  seen: Record<string, number>;
}

function readSeen(storage: KeyValueStorage | null): Record<string, number> {
  const value = readJson(storage, SCAN_SEEN_KEY);
  const seen: Record<string, number> = {};
  if (value && typeof value === "object" && !Array.isArray(value)) {
    for (const [path, ms] of Object.entries(value)) if (typeof ms === "number" && Number.isFinite(ms)) seen[path] = ms;
  }
  return seen;
}

export function createScanFolderStore(storage: KeyValueStorage | null = defaultStorage()) {
  const folders = readTextList(storage, SCAN_FOLDERS_KEY);
  const store = createStore<ScanFolderState>(() => ({ open: false, folders, current: folders[0] ?? null, seen: readSeen(storage) }));
  const { getState, setState } = store;
  return {
    store,
    setOpen: (open: boolean) => setState({ open }),
    toggle: () => setState((s) => ({ open: !s.open })),
    // Paths are told apart by letter case too: only an exactly equal entry is a duplicate.
    addFolder(path: string): void {
      const list = getState().folders;
      const next = list.includes(path) ? list : [...list, path];
      if (next !== list) writeJson(storage, SCAN_FOLDERS_KEY, next);
      setState({ folders: next, current: path });
    },
    removeFolder(path: string): void {
      const { folders: list, current } = getState();
      const next = list.filter((f) => f !== path);
      writeJson(storage, SCAN_FOLDERS_KEY, next);
      setState({ folders: next, current: current === path ? (next[0] ?? null) : current });
    },
    select: (path: string | null) => setState({ current: path }),
    markSeen(path: string, ms: number): void {
      const seen = { ...getState().seen, [path]: ms };
      writeJson(storage, SCAN_SEEN_KEY, seen);
      setState({ seen });
    },
  };
}

export type ScanFolderStore = ReturnType<typeof createScanFolderStore>;

export const scanFolders: ScanFolderStore = createScanFolderStore();
