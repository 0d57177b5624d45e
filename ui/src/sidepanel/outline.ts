// The document's outline as the bookmark tab lists it: one row per entry with its depth and the page
// its destination (or its go-to action's destination) names.
import { PdfActionType, type PdfBookmarkObject, type PdfLinkTarget } from "@embedpdf/models";

export interface OutlineRow {
  key: string;
  title: string;
  level: number;
  pageIndex: number | null;
}

export const OUTLINE_INDENT_PX = 8;
export const OUTLINE_LEVEL_PX = 12;

export function targetPageIndex(target: PdfLinkTarget | undefined): number | null {
  if (!target) return null;
  const destination =
    target.type === "destination" ? target.destination : target.action.type === PdfActionType.Goto ? target.action.destination : undefined;
  const page = destination?.pageIndex;
  return typeof page === "number" && Number.isInteger(page) && page >= 0 ? page : null;
}

export function outlineRows(bookmarks: readonly PdfBookmarkObject[]): OutlineRow[] {
  const out: OutlineRow[] = [];
  const walk = (items: readonly PdfBookmarkObject[], level: number, prefix: string) =>
    items.forEach((item, index) => {
      const key = `${prefix}${index}`;
      out.push({ key, title: item.title ?? "", level, pageIndex: targetPageIndex(item.target) });
      if (item.children?.length) walk(item.children, level + 1, `${key}.`);
    });
  walk(bookmarks, 0, "");
  return out;
}
