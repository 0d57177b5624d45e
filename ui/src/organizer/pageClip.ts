// The page clip: the pages last copied in any window, as a small PDF that the back end stored in its
// jobs folder, named in the web view's storage so that every window sees it.
import type { PageSpec } from "./model";

export const PAGE_CLIP_KEY = "tavlendo.pageClip.v1";
export const PAGE_CLIP_MAX_AGE_MS = 72_000_000;

export interface PageClip {
  path: string;
  count: number;
  from: string;
  at: number;
}

const CLIP_NAME = /(^|\/)page-clip-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.pdf$/i;

// A stored clip, or null when it is unreadable, not one of ours, older than 20 hours or from the future.
export function parsePageClip(text: string | null, now: number): PageClip | null {
  if (!text) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { path, count, from, at } = value as Record<string, unknown>;
  if (typeof path !== "string" || !CLIP_NAME.test(path)) return null;
  if (typeof count !== "number" || !Number.isInteger(count) || count <= 0) return null;
  if (typeof at !== "number" || !Number.isFinite(at) || at > now || now - at > PAGE_CLIP_MAX_AGE_MS) return null;
  return { path, count, from: typeof from === "string" ? from : "", at };
}

export function clipSpecs(clip: Pick<PageClip, "path" | "count">): PageSpec[] {
  return Array.from({ length: clip.count }, (_, index) => ({ source: { kind: "file", path: clip.path }, index, rotate: 0 }));
}

const current = (index: number): PageSpec => ({ source: { kind: "current" }, index, rotate: 0 });

export function pastePosition(after: number, pageCount: number): number {
  return Math.max(0, Math.min(after + 1, pageCount));
}

// The document's n pages with the clip's pages inserted after page `after` (−1: at the start).
export function pasteList(pageCount: number, clip: Pick<PageClip, "path" | "count">, after: number): PageSpec[] {
  const pages = Array.from({ length: pageCount }, (_, i) => current(i));
  const at = pastePosition(after, pageCount);
  return [...pages.slice(0, at), ...clipSpecs(clip), ...pages.slice(at)];
}

export function removalList(pageCount: number, removed: Iterable<number>): PageSpec[] {
  const gone = new Set(removed);
  return Array.from({ length: pageCount }, (_, i) => i)
    .filter((i) => !gone.has(i))
    .map(current);
}

// "1-3, 5" for the 0-based indices 0, 1, 2, 4.
export function pageRangeText(indices: Iterable<number>): string {
  const sorted = [...new Set(indices)].sort((a, b) => a - b);
  const parts: string[] = [];
  for (let i = 0; i < sorted.length; ) {
    let j = i;
    while (j + 1 < sorted.length && sorted[j + 1] === sorted[j] + 1) j++;
    parts.push(i === j ? String(sorted[i] + 1) : `${sorted[i] + 1}-${sorted[j] + 1}`);
    i = j + 1;
  }
  return parts.join(", ");
}

type Listener = (clip: PageClip | null) => void;

export interface ClipStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

// The window's view of the page clip: read at load, again on another window's storage event and before
// every paste.
export function createPageClipStore(storage: ClipStorage | null, storePdf: (bytes: Uint8Array) => Promise<string>, now: () => number = Date.now) {
  const listeners = new Set<Listener>();
  const read = (): PageClip | null => {
    try {
      return parsePageClip(storage?.getItem(PAGE_CLIP_KEY) ?? null, now());
    } catch {
      return null;
    }
  };
  let clip = read();
  const notify = () => listeners.forEach((listener) => listener(clip));
  return {
    current: () => clip,
    refresh(): PageClip | null {
      clip = read();
      notify();
      return clip;
    },
    async store(bytes: Uint8Array, count: number, from: string): Promise<PageClip> {
      const path = await storePdf(bytes);
      const stored: PageClip = { path, count, from, at: now() };
      try {
        storage?.setItem(PAGE_CLIP_KEY, JSON.stringify(stored));
      } catch {
        // The clip still serves this window.
      }
      clip = stored;
      notify();
      return stored;
    },
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // For the storage event of another window.
    onStorage(key: string | null): void {
      if (key === PAGE_CLIP_KEY || key === null) this.refresh();
    },
  };
}

export type PageClipStore = ReturnType<typeof createPageClipStore>;
