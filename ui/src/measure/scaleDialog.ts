// What the scale dialog starts with and what confirming it means.
import { parseRatio, ratioScale, type MeasureScale } from "./values";

export interface ScaleChoice {
  scale: MeasureScale;
  /** The pages the scale goes to. */
  pages: number[];
}

/** The input's first text: the page's ratio without "1:", else 100. */
export function initialRatioText(current: MeasureScale | null): string {
  const label = current?.label ?? "";
  return label.startsWith("1:") && label.length > 2 ? label.slice(2) : "100";
}

/** The scale chosen, or null when the text is not a ratio (the dialog then shows its error). */
export function confirmScale(text: string, allPages: boolean, pageIndex: number, pageCount: number): ScaleChoice | null {
  const n = parseRatio(text);
  if (n === null) return null;
  const pages = allPages && pageCount > 1 ? Array.from({ length: pageCount }, (_, i) => i) : [pageIndex];
  return { scale: ratioScale(n), pages };
}
