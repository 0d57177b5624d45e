// The rules of the tab strip's overflow: how far the scroll buttons move it, when the list of open
// documents is offered, and which documents its filter keeps.
import type { DocumentRecord } from "../documents/documentStore";

export const LIST_FROM = 5;
export const FILTER_FROM = 8;
export const MIN_SCROLL_PX = 160;

// The larger of 160 px and two thirds of the strip's visible width.
export function scrollStep(visibleWidth: number): number {
  return Math.max(MIN_SCROLL_PX, (visibleWidth * 2) / 3);
}

export function showsListButton(count: number, overflowing: boolean): boolean {
  return count >= LIST_FROM || overflowing;
}

// Name or path containing the query, letter case ignored; an empty query keeps every document.
export function filterDocuments<T extends Pick<DocumentRecord, "name" | "path">>(docs: readonly T[], query: string): T[] {
  const needle = query.trim().toLocaleLowerCase();
  if (!needle) return [...docs];
  return docs.filter((d) => d.name.toLocaleLowerCase().includes(needle) || (d.path ?? "").toLocaleLowerCase().includes(needle));
}
