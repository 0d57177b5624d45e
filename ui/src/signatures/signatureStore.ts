// The saved signatures, kept from one run to the next in the page's storage. Photo signatures keep
// their PNG bytes, written as Base64 text; drawn ones are stored as they are.
import { createStore } from "zustand/vanilla";

export const SIGNATURES_STORAGE_KEY = "tavlendo.signatures.v1";

export interface InkData {
  inkList: { points: { x: number; y: number }[] }[];
  strokeWidth: number;
  strokeColor: string;
  size: { width: number; height: number };
}

export interface DrawnSignature {
  creationType: "draw";
  inkData: InkData;
  previewDataUrl: string;
}

export interface PhotoSignature {
  creationType: "upload";
  label: string;
  imageMimeType: "image/png";
  imageSize: { width: number; height: number };
  imageData: Uint8Array;
  previewDataUrl: string;
}

export interface SignatureEntry {
  id: string;
  createdAt: string;
  signature: DrawnSignature | PhotoSignature;
  initials?: unknown;
}

export function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

export function fromBase64(text: string): Uint8Array {
  const raw = atob(text);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

// The stored text of a list: photo bytes as Base64.
export function serialise(entries: readonly SignatureEntry[]): string {
  return JSON.stringify(
    entries.map((e) => (e.signature.creationType === "upload" ? { ...e, signature: { ...e.signature, imageData: toBase64(e.signature.imageData) } } : e)),
  );
}

function isEntry(value: unknown): value is { id: string; createdAt: string; signature: Record<string, unknown> } {
  if (!value || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.id === "string" && typeof v.signature === "object" && v.signature !== null;
}

// The list read back; entries that do not read are left out.
export function parse(text: string | null): SignatureEntry[] {
  if (!text) return [];
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(raw)) return [];
  const out: SignatureEntry[] = [];
  for (const item of raw) {
    if (!isEntry(item)) continue;
    const s = item.signature;
    if (s.creationType === "draw" && typeof s.previewDataUrl === "string" && s.inkData && typeof s.inkData === "object") {
      out.push(item as unknown as SignatureEntry);
    } else if (s.creationType === "upload" && typeof s.imageData === "string" && typeof s.previewDataUrl === "string") {
      try {
        out.push({ ...(item as unknown as SignatureEntry), signature: { ...(s as unknown as PhotoSignature), imageData: fromBase64(s.imageData) } });
      } catch {
        // bad Base64: left out
      }
    }
  }
  return out;
}

export type StorageLike = Pick<Storage, "getItem" | "setItem">;

function pageStorage(): StorageLike | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

// The list with its storage: every change writes the whole list; a failed write is reported to
// `onWriteFailed` and the list in memory keeps the change.
export function createSignatureStore(storage: StorageLike | null = pageStorage(), onWriteFailed: (failure: unknown) => void = () => undefined) {
  const store = createStore<{ entries: SignatureEntry[] }>(() => ({ entries: parse(storage?.getItem(SIGNATURES_STORAGE_KEY) ?? null) }));
  const write = (entries: SignatureEntry[]) => {
    store.setState({ entries });
    try {
      if (!storage) throw new Error("no storage");
      storage.setItem(SIGNATURES_STORAGE_KEY, serialise(entries));
    } catch (failure) {
      onWriteFailed(failure);
    }
  };
  return {
    store,
    entries: () => store.getState().entries,
    add(entry: SignatureEntry) {
      write([...store.getState().entries, entry]);
    },
    remove(id: string) {
      write(store.getState().entries.filter((e) => e.id !== id));
    },
    // Another window changed the list.
    reload() {
      store.setState({ entries: parse(storage?.getItem(SIGNATURES_STORAGE_KEY) ?? null) });
    },
  };
}

export type SignatureStore = ReturnType<typeof createSignatureStore>;
