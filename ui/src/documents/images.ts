// The pure steps of opening images as one combined document: their order, the document's name and
// the lines of the toast that reports the conversion.
import type { TranslateParams } from "../i18n/i18n";

type Translate = (key: string, params?: TranslateParams) => string;

export function fileNameOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(cut + 1);
}

// By file name in Japanese collation, numbers by value, letter case and accents ignored.
const collator = new Intl.Collator("ja", { numeric: true, sensitivity: "base" });

export function sortImagePaths(paths: readonly string[]): string[] {
  return [...paths].sort((a, b) => collator.compare(fileNameOf(a), fileNameOf(b)));
}

// The first image's name with its extension replaced by ".pdf".
export function combinedName(firstPath: string): string {
  const name = fileNameOf(firstPath);
  const dot = name.lastIndexOf(".");
  return (dot > 0 ? name.slice(0, dot) : name) + ".pdf";
}

export function convertingText(sorted: readonly string[], t: Translate): string {
  return sorted.length > 1 ? t("updates.convertingCount", { count: sorted.length }) : t("updates.convertingFile", { file: fileNameOf(sorted[0]) });
}

// The builder's report as it arrives: {images, pages, skipped}; anything missing counts as none.
export interface ImagesReport {
  images: number;
  pages: number;
  skipped: string[];
}

export function readImagesReport(report: unknown): ImagesReport {
  const value = (report ?? {}) as Record<string, unknown>;
  const count = (n: unknown) => (typeof n === "number" && Number.isFinite(n) ? n : 0);
  const skipped = Array.isArray(value.skipped) ? value.skipped.filter((s): s is string => typeof s === "string") : [];
  return { images: count(value.images), pages: count(value.pages), skipped };
}

export function convertedToast(report: unknown, t: Translate): { text: string; kind: "info" | "success" } {
  const { images, pages, skipped } = readImagesReport(report);
  const lines = [images > 1 || pages > 1 ? t("updates.convertedCount", { images, pages }) : t("updates.converted")];
  if (skipped.length > 0) lines.push(t("updates.skippedImages", { files: skipped.join("\n") }));
  lines.push(t("updates.imageOcr"), t("updates.imageSave"));
  return { text: lines.join("\n"), kind: skipped.length > 0 ? "info" : "success" };
}
