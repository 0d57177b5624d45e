// File names of the organizer: extracted and split files, and the order of inserted images.
import { IMAGE_EXTENSIONS, extensionOf } from "../platform/files";

export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

export function folderOf(path: string | null): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? "/" : null;
}

// The document's name without ".pdf", or "document".
export function documentStem(name: string): string {
  return name.replace(/\.pdf$/i, "") || "document";
}

// The split files' common start: the chosen path without a trailing "_<digits>.pdf" or ".pdf".
export function splitBase(chosen: string): string {
  const numbered = /_\d+\.pdf$/i.exec(chosen);
  if (numbered) return chosen.slice(0, numbered.index);
  return chosen.replace(/\.pdf$/i, "");
}

export function splitPaths(base: string, files: number): string[] {
  return Array.from({ length: files }, (_, i) => `${base}_${i + 1}.pdf`);
}

export function chunk<T>(items: T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

// A whole number of at least 1, else null.
export function positiveInteger(text: string): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value >= 1 && Number.isSafeInteger(value) ? value : null;
}

export function isImagePath(path: string): boolean {
  return IMAGE_EXTENSIONS.includes(extensionOf(path));
}

const collator = new Intl.Collator("ja", { numeric: true, sensitivity: "base" });

// Images in the order of their file names (Japanese collation, numbers by value, case and accents ignored).
export function sortImagePaths(paths: string[]): string[] {
  return [...paths].sort((a, b) => collator.compare(fileNameOf(a), fileNameOf(b)));
}
