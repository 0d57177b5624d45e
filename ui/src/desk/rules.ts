// The desk's rules apart from its components: reading listing entries, what is shown and in which
// order, the texts of sizes and dates, proposed names, thumbnail widths and what counts as new.
import type { TranslateParams } from "../i18n/i18n";

export type DeskKind = "folder" | "pdf" | "xdw" | "xbd" | "image" | "other";
export const KIND_ORDER: readonly DeskKind[] = ["folder", "pdf", "xdw", "xbd", "image", "other"];

export interface Entry {
  name: string;
  path: string;
  kind: DeskKind;
  size: number;
  modifiedMs: number;
  cloudOnly: boolean;
  hidden: boolean;
}

export interface Location {
  label: string;
  labelKey: string;
  path: string;
}

const num = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

// A listing answer as entries; malformed records are dropped.
export function readEntries(answer: unknown): Entry[] {
  if (!Array.isArray(answer)) return [];
  const out: Entry[] = [];
  for (const raw of answer) {
    if (!raw || typeof raw !== "object") continue;
    const r = raw as Record<string, unknown>;
    if (typeof r.name !== "string" || typeof r.path !== "string") continue;
    const kind = KIND_ORDER.includes(r.kind as DeskKind) ? (r.kind as DeskKind) : "other";
    out.push({ name: r.name, path: r.path, kind, size: num(r.size), modifiedMs: num(r.modifiedMs), cloudOnly: r.cloudOnly === true, hidden: r.hidden === true });
  }
  return out;
}

export function readLocations(answer: unknown): Location[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .filter((r): r is Record<string, unknown> => !!r && typeof r === "object" && typeof (r as Record<string, unknown>).path === "string")
    .map((r) => ({ label: String(r.label ?? r.path), labelKey: typeof r.labelKey === "string" ? r.labelKey : "", path: String(r.path) }));
}

export type SortKey = "date" | "size" | "kind" | "name";
export const SORT_KEYS: readonly SortKey[] = ["date", "size", "kind", "name"];

const collator = new Intl.Collator("ja");
const folderFirst = (a: Entry, b: Entry) => (a.kind === "folder" ? 0 : 1) - (b.kind === "folder" ? 0 : 1);

// The entries shown: not hidden, not of kind other, names containing the filter (letter case ignored),
// in the order of the sort key. "name" keeps the back end's order.
export function visibleEntries(entries: readonly Entry[], filter: string, sort: SortKey): Entry[] {
  const needle = filter.trim().toLowerCase();
  const shown = entries.filter((e) => !e.hidden && e.kind !== "other" && (!needle || e.name.toLowerCase().includes(needle)));
  const compare: Record<SortKey, ((a: Entry, b: Entry) => number) | null> = {
    date: (a, b) => folderFirst(a, b) || b.modifiedMs - a.modifiedMs,
    size: (a, b) => folderFirst(a, b) || b.size - a.size,
    kind: (a, b) => KIND_ORDER.indexOf(a.kind) - KIND_ORDER.indexOf(b.kind) || collator.compare(a.name, b.name),
    name: null,
  };
  const by = compare[sort];
  return by ? [...shown].sort(by) : shown;
}

// Thumbnails exist for PDFs and images that are on this computer.
export const hasThumbnail = (entry: Pick<Entry, "kind" | "cloudOnly">) => (entry.kind === "pdf" || entry.kind === "image") && !entry.cloudOnly;

export const KIND_LABELS: Record<DeskKind, string> = {
  folder: "viewer.folder",
  pdf: "PDF",
  xdw: "viewer.docuworksDocument",
  xbd: "viewer.docuworksBinder",
  image: "updates.image",
  other: "viewer.file",
};

export type Formatter = (value: number, options?: Intl.NumberFormatOptions) => string;

// Whole KB (at least 1) below 1,048,576 bytes, else MB with one decimal.
export function sizeText(bytes: number, format: Formatter): string {
  if (bytes < 1_048_576) return `${format(Math.max(1, Math.round(bytes / 1024)))} KB`;
  return `${format(bytes / 1_048_576, { minimumFractionDigits: 1, maximumFractionDigits: 1 })} MB`;
}

export function kbText(bytes: number, format: Formatter): string {
  return `${format(Math.max(1, Math.round(bytes / 1024)))} KB`;
}

export const CARD_DATE: Intl.DateTimeFormatOptions = { year: "numeric", month: "numeric", day: "numeric" };
export const SHORT_DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: "short", timeStyle: "short" };

// The short date and time of a listed item; empty for an item without a time.
export function modifiedText(ms: number, format: (value: Date, options: Intl.DateTimeFormatOptions) => string, options = SHORT_DATE_TIME): string {
  return ms > 0 ? format(new Date(ms), options) : "";
}

export const hasPdfEnding = (name: string) => name.toLowerCase().endsWith(".pdf");

// The name a rename gives, or null when it does nothing: a blank or unchanged name does nothing; a
// PDF renamed without the ".pdf" ending gets it (folders and other files get nothing).
export function renameTarget(entry: Pick<Entry, "name" | "kind">, typed: string): string | null {
  if (typed.trim() === "" || typed === entry.name) return null;
  if (entry.kind === "pdf" && !hasPdfEnding(typed)) return `${typed}.pdf`;
  return typed;
}

// The merged file's name as typed, with ".pdf" appended unless it ends so; null when blank.
export function mergeFileName(typed: string): string | null {
  const name = typed.trim();
  if (!name) return null;
  return hasPdfEnding(name) ? name : `${name}.pdf`;
}

// The parameters of the proposed merge name: the first PDF's name without ".pdf" and the number of others.
export function proposedMergeParams(pdfs: readonly Pick<Entry, "name">[]): TranslateParams {
  const first = pdfs[0]?.name ?? "";
  return { name: hasPdfEnding(first) ? first.slice(0, -4) : first, count: Math.max(0, pdfs.length - 1) };
}

// The card thumbnail width for the zoom and the screen's pixel ratio.
export function cardThumbWidth(zoom: number, pixelRatio: number): number {
  const m = 130 * zoom * (pixelRatio > 0 ? pixelRatio : 1);
  if (m <= 260) return 240;
  if (m <= 520) return 480;
  return 960;
}

export const SCAN_THUMB_WIDTH = 120;
export const SCAN_LIMIT = 200;
export const DAY_MS = 86_400_000;

// The time after which a scan folder's entries count as new: the stored last look, else a day ago.
export function lastSeenTime(seen: Readonly<Record<string, number>>, folder: string, now: number): number {
  const stored = seen[folder];
  return typeof stored === "number" ? stored : now - DAY_MS;
}

// The scan panel's entries: files it can open or import (not hidden, no folders, not of kind other),
// the newest 200, newest first.
export function scanEntries(entries: readonly Entry[]): Entry[] {
  return entries
    .filter((e) => !e.hidden && e.kind !== "folder" && e.kind !== "other")
    .sort((a, b) => b.modifiedMs - a.modifiedMs)
    .slice(0, SCAN_LIMIT);
}

export const isNew = (entry: Pick<Entry, "modifiedMs">, since: number) => entry.modifiedMs > since;

// A selection after a click: plain selects one, Ctrl toggles, Shift takes the range from the anchor
// in the displayed order.
export function clickSelection(
  order: readonly string[],
  selected: ReadonlySet<string>,
  anchor: string | null,
  path: string,
  mods: { ctrl: boolean; shift: boolean },
): { selected: Set<string>; anchor: string } {
  if (mods.shift && anchor !== null && order.includes(anchor)) {
    const [a, b] = [order.indexOf(anchor), order.indexOf(path)].sort((x, y) => x - y);
    return { selected: new Set(order.slice(a, b + 1)), anchor };
  }
  if (mods.ctrl) {
    const next = new Set(selected);
    if (next.has(path)) next.delete(path);
    else next.add(path);
    return { selected: next, anchor: path };
  }
  return { selected: new Set([path]), anchor: path };
}
