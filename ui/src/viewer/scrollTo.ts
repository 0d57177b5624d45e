// Scrolling the view so that a rectangle of a page sits a fixed distance below the top.
import type { Rect } from "@embedpdf/models";
import type { ScrollScope } from "@embedpdf/plugin-scroll";
import type { ViewportCapability } from "@embedpdf/plugin-viewport";
import { SEARCH_MATCH_TOP_PX } from "./viewMath";

export function scrollRectToTop(
  scroll: Readonly<ScrollScope>,
  viewport: Readonly<ViewportCapability>,
  documentId: string,
  pageIndex: number,
  rect: Rect,
): boolean {
  const position = scroll.getRectPositionForPage(pageIndex, rect);
  if (!position) return false;
  const scope = viewport.forDocument(documentId);
  // Layout positions start inside the viewport's gap.
  const y = position.origin.y + viewport.getViewportGap() - SEARCH_MATCH_TOP_PX;
  scope.scrollTo({ x: scope.getMetrics().scrollLeft, y: Math.max(0, y), behavior: "instant" });
  return true;
}
