// The scale of each page: kept for the window by document and page, and for documents with a file
// also in the page's storage under the file's path, so a reopened drawing keeps its scales. The path
// is used exactly as it is: on a case-sensitive file system two files differing in case are two files.
import { isRecord, pageStorage, readJson, writeJson } from "../annotations/storage";
import type { AreaUnit, LengthUnit, MeasureScale } from "./values";

export const SCALE_KEY = "tavlendo.measureScale.v1";
export const PREFS_KEY = "tavlendo.measurePrefs.v1";
export const MAX_STORED_SCALES = 300;

interface StoredScale extends MeasureScale {
  at: number;
}

export class ScaleStore {
  private readonly memory = new Map<string, MeasureScale>();

  constructor(
    private readonly storage: Storage | null = pageStorage(),
    private readonly now: () => number = Date.now,
  ) {}

  private stored(): Record<string, StoredScale> {
    const value = readJson(this.storage, SCALE_KEY);
    return isRecord(value) ? (value as Record<string, StoredScale>) : {};
  }

  get(documentId: string, path: string | null, pageIndex: number): MeasureScale | null {
    const held = this.memory.get(`${documentId}#${pageIndex}`);
    if (held) return held;
    if (!path) return null;
    const entry = this.stored()[`${path}#${pageIndex}`];
    if (!isRecord(entry) || typeof entry.mmPerPt !== "number" || !(entry.mmPerPt > 0) || !Number.isFinite(entry.mmPerPt)) return null;
    const scale = { mmPerPt: entry.mmPerPt, label: typeof entry.label === "string" ? entry.label : "" };
    this.memory.set(`${documentId}#${pageIndex}`, scale);
    return scale;
  }

  /** Sets the page's scale; with a path it is stored too, dropping the oldest entries beyond the limit. */
  set(documentId: string, path: string | null, pageIndex: number, scale: MeasureScale): void {
    this.memory.set(`${documentId}#${pageIndex}`, scale);
    if (!path) return;
    const all = this.stored();
    all[`${path}#${pageIndex}`] = { mmPerPt: scale.mmPerPt, label: scale.label, at: this.now() };
    const keys = Object.keys(all);
    if (keys.length > MAX_STORED_SCALES) {
      keys.sort((a, b) => (Number(all[a]?.at) || 0) - (Number(all[b]?.at) || 0));
      for (const key of keys.slice(0, keys.length - MAX_STORED_SCALES)) delete all[key];
    }
    writeJson(this.storage, SCALE_KEY, all);
  }

  /** Takes a page's scale from a measurement found on it, unless the page already has one. */
  adopt(documentId: string, pageIndex: number, scale: MeasureScale): void {
    const key = `${documentId}#${pageIndex}`;
    if (!this.memory.has(key) && scale.mmPerPt > 0) this.memory.set(key, scale);
  }

  forgetDocument(documentId: string): void {
    for (const key of [...this.memory.keys()]) if (key.startsWith(`${documentId}#`)) this.memory.delete(key);
  }
}

export interface MeasurePrefs {
  unit: LengthUnit;
  areaUnit: AreaUnit;
  snap: boolean;
  fs: number;
}

export const DEFAULT_PREFS: MeasurePrefs = { unit: "mm", areaUnit: "m2", snap: true, fs: 10 };

export function readPrefs(storage: Storage | null = pageStorage()): MeasurePrefs {
  const value = readJson(storage, PREFS_KEY);
  const stored = isRecord(value) ? value : {};
  const prefs = { ...DEFAULT_PREFS };
  if (stored.unit === "mm" || stored.unit === "cm" || stored.unit === "m") prefs.unit = stored.unit;
  if (stored.areaUnit === "m2" || stored.areaUnit === "cm2" || stored.areaUnit === "mm2") prefs.areaUnit = stored.areaUnit;
  if (typeof stored.snap === "boolean") prefs.snap = stored.snap;
  if (typeof stored.fs === "number" && stored.fs > 0 && Number.isFinite(stored.fs)) prefs.fs = stored.fs;
  return prefs;
}

export function writePrefs(change: Partial<MeasurePrefs>, storage: Storage | null = pageStorage()): MeasurePrefs {
  const next = { ...readPrefs(storage), ...change };
  writeJson(storage, PREFS_KEY, next);
  return next;
}
