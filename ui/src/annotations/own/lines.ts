// Lines and polylines that the editor draws itself: scaled line-ending glyphs and dashed strokes.
import { PdfAnnotationBorderStyle, PdfAnnotationLineEnding, PdfAnnotationSubtype } from "@embedpdf/models";
import { arrowScaleOf, type AnnotationLike } from "../extraData";
import { boundsOf, LINE_ENDINGS, lineEndingPath, pathPoints, type Glyph, type LineEndingName, type Pt } from "./geometry";

export interface LineLike extends AnnotationLike {
  type?: unknown;
  linePoints?: { start: Pt; end: Pt };
  vertices?: Pt[];
  lineEndings?: { start?: PdfAnnotationLineEnding; end?: PdfAnnotationLineEnding };
  strokeWidth?: number;
  strokeStyle?: PdfAnnotationBorderStyle;
  strokeDashArray?: number[];
}

export function endingName(value: PdfAnnotationLineEnding | undefined): LineEndingName {
  const index = Number(value);
  return index > 0 && index < LINE_ENDINGS.length ? (LINE_ENDINGS[index] as LineEndingName) : "None";
}

export function isDashed(a: LineLike): boolean {
  return a.strokeStyle === PdfAnnotationBorderStyle.DASHED;
}

export function linePointsOf(a: LineLike): Pt[] {
  if (a.type === PdfAnnotationSubtype.LINE && a.linePoints) return [a.linePoints.start, a.linePoints.end];
  return a.vertices ?? [];
}

// A line or polyline with an ending whose arrow size is not 1, or with an ending and a dash, is drawn
// by the editor; every other line by the viewer.
export function needsOwnLineDrawing(a: LineLike): boolean {
  if (a.type !== PdfAnnotationSubtype.LINE && a.type !== PdfAnnotationSubtype.POLYLINE) return false;
  const hasEnding = endingName(a.lineEndings?.start) !== "None" || endingName(a.lineEndings?.end) !== "None";
  return hasEnding && (arrowScaleOf(a) !== 1 || isDashed(a));
}

// The glyphs of both endings: the start at the first point, pointing away from the second.
export function lineEndingGlyphs(a: LineLike): { start: Glyph | null; end: Glyph | null } {
  const pts = linePointsOf(a);
  if (pts.length < 2) return { start: null, end: null };
  const lw = a.strokeWidth ?? 1;
  const scale = arrowScaleOf(a);
  const [p0, p1] = pts;
  const pn = pts[pts.length - 1];
  const pm = pts[pts.length - 2];
  return {
    start: lineEndingPath(endingName(a.lineEndings?.start), lw, Math.atan2(p0.y - p1.y, p0.x - p1.x), p0, scale),
    end: lineEndingPath(endingName(a.lineEndings?.end), lw, Math.atan2(pn.y - pm.y, pn.x - pm.x), pn, scale),
  };
}

// The rectangle of an own line: its points and both glyphs, grown by half the width and 1.
export function ownLineRect(a: LineLike): { origin: Pt; size: { width: number; height: number } } {
  const { start, end } = lineEndingGlyphs(a);
  const points = [...linePointsOf(a), ...(start ? pathPoints(start.path) : []), ...(end ? pathPoints(end.path) : [])];
  const box = boundsOf(points);
  const grow = (a.strokeWidth ?? 1) / 2 + 1;
  return {
    origin: { x: box.left - grow, y: box.top - grow },
    size: { width: box.right - box.left + 2 * grow, height: box.bottom - box.top + 2 * grow },
  };
}
