// What the side panel shows of a document's annotations: the marks on each page's thumbnail, the
// entries of the annotation list and of the measurement list, in their order.
import { PdfAnnotationSubtype } from "@embedpdf/models";
import { isOwnLink, isStickyTag, measureDataOf, type MeasureData } from "../annotations/extraData";

// The annotation as the viewer tracks it, as far as the panel reads it.
export interface TrackedLike {
  commitState: string;
  object: {
    id: string;
    type: number;
    pageIndex: number;
    rect: { origin: { x: number; y: number }; size: { width: number; height: number } };
    contents?: string;
    author?: string;
    intent?: string;
    custom?: unknown;
    linePoints?: { start: unknown; end: unknown };
    vertices?: unknown[];
  };
}

const TYPE_LABELS: ReadonlyMap<number, string> = new Map([
  [PdfAnnotationSubtype.TEXT, "viewer.note"],
  [PdfAnnotationSubtype.FREETEXT, "viewer.textTool"],
  [PdfAnnotationSubtype.HIGHLIGHT, "viewer.highlight"],
  [PdfAnnotationSubtype.UNDERLINE, "viewer.underline"],
  [PdfAnnotationSubtype.STRIKEOUT, "viewer.strikeout"],
  [PdfAnnotationSubtype.SQUIGGLY, "viewer.squiggly"],
  [PdfAnnotationSubtype.INK, "viewer.pen"],
  [PdfAnnotationSubtype.SQUARE, "viewer.rectangle"],
  [PdfAnnotationSubtype.CIRCLE, "viewer.ellipse"],
  [PdfAnnotationSubtype.LINE, "viewer.line"],
  [PdfAnnotationSubtype.POLYGON, "viewer.polygon"],
  [PdfAnnotationSubtype.POLYLINE, "viewer.polyline"],
  [PdfAnnotationSubtype.STAMP, "viewer.stamp"],
  [PdfAnnotationSubtype.LINK, "updates.link"],
]);

export const MAX_TAG_LABELS = 3;

function live(tracked: TrackedLike): boolean {
  return tracked.commitState !== "deleted";
}

// The dictionary key naming the annotation's kind; undefined for kinds the panel does not list.
export function typeLabelKey(annotation: TrackedLike["object"]): string | undefined {
  const key = TYPE_LABELS.get(annotation.type);
  if (key && isStickyTag(annotation)) return "updates.sticky";
  return key;
}

export interface PageMarks {
  count: number;
  // The trimmed texts of the page's first sticky tags (empty when a tag has no text).
  tags: { text: string; full: string }[];
}

// Per page: how many listed annotations it holds (links never count) and its first sticky tags.
export function pageMarks(annotations: Iterable<TrackedLike>): Map<number, PageMarks> {
  const out = new Map<number, PageMarks>();
  for (const tracked of annotations) {
    const a = tracked.object;
    if (!live(tracked) || a.type === PdfAnnotationSubtype.LINK || !TYPE_LABELS.has(a.type)) continue;
    let marks = out.get(a.pageIndex);
    if (!marks) out.set(a.pageIndex, (marks = { count: 0, tags: [] }));
    marks.count += 1;
    if (isStickyTag(a) && marks.tags.length < MAX_TAG_LABELS) {
      const full = a.contents ?? "";
      marks.tags.push({ text: full.trim(), full });
    }
  }
  return out;
}

export interface CommentEntry {
  id: string;
  pageIndex: number;
  labelKey: string;
  author: string;
  contents: string;
}

// The annotation list: listed kinds (links only when they are the editor's own), by page, and within
// a page from the largest top to the smallest.
export function commentEntries(annotations: Iterable<TrackedLike>): CommentEntry[] {
  const rows: { entry: CommentEntry; top: number }[] = [];
  for (const tracked of annotations) {
    const a = tracked.object;
    const labelKey = typeLabelKey(a);
    if (!live(tracked) || !labelKey) continue;
    if (a.type === PdfAnnotationSubtype.LINK && !isOwnLink(a)) continue;
    rows.push({ entry: { id: a.id, pageIndex: a.pageIndex, labelKey, author: a.author ?? "", contents: a.contents ?? "" }, top: a.rect.origin.y });
  }
  rows.sort((x, y) => x.entry.pageIndex - y.entry.pageIndex || y.top - x.top);
  return rows.map((r) => r.entry);
}

export interface MeasureEntry {
  id: string;
  pageIndex: number;
  measure: MeasureData;
}

function pointCount(a: TrackedLike["object"]): number {
  if (a.type === PdfAnnotationSubtype.LINE) return a.linePoints ? 2 : 0;
  return Array.isArray(a.vertices) ? a.vertices.length : 0;
}

// The measurements with at least two points, by page, then top, then left.
export function measureEntries(annotations: Iterable<TrackedLike>): MeasureEntry[] {
  const rows: { entry: MeasureEntry; x: number; y: number }[] = [];
  for (const tracked of annotations) {
    const a = tracked.object;
    const measure = measureDataOf(a);
    if (!live(tracked) || !measure || pointCount(a) < 2) continue;
    rows.push({ entry: { id: a.id, pageIndex: a.pageIndex, measure }, x: a.rect.origin.x, y: a.rect.origin.y });
  }
  rows.sort((p, q) => p.entry.pageIndex - q.entry.pageIndex || p.y - q.y || p.x - q.x);
  return rows.map((r) => r.entry);
}
