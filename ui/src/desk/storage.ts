// The desk's preferences in the web view's storage. Failures of the storage are ignored: reads fall
// back to the defaults, writes are skipped.

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

export const FAVORITES_KEY = "tavlendo.desk.favorites.v1";
export const LAST_FOLDER_KEY = "tavlendo.desk.last.v1";
export const VIEW_KEY = "tavlendo.desk.view.v1";
export const THUMB_ZOOM_KEY = "tavlendo.thumbzoom.v1";
export const SCAN_FOLDERS_KEY = "tavlendo.scan.folders.v1";
export const SCAN_SEEN_KEY = "tavlendo.scan.seen.v1";

export function defaultStorage(): KeyValueStorage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readText(storage: KeyValueStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeText(storage: KeyValueStorage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // storage unavailable or full: the preference lives for this session only
  }
}

export function readJson(storage: KeyValueStorage | null, key: string): unknown {
  const text = readText(storage, key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export function writeJson(storage: KeyValueStorage | null, key: string, value: unknown): void {
  writeText(storage, key, JSON.stringify(value));
}

// A stored JSON list of texts; entries that are not texts are dropped.
export function readTextList(storage: KeyValueStorage | null, key: string): string[] {
  const value = readJson(storage, key);
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

export type DeskViewMode = "cards" | "list";

export function readViewMode(storage: KeyValueStorage | null): DeskViewMode {
  return readText(storage, VIEW_KEY) === "list" ? "list" : "cards";
}
