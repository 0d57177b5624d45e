// Underlines from a text selection step below earlier ones on the same words.
import { PdfAnnotationSubtype, type Rect } from "@embedpdf/models";

export const UNDERLINE_STEP = 3.5;

function clashes(a: Rect, b: Rect): boolean {
  const overlapX = Math.min(a.origin.x + a.size.width, b.origin.x + b.size.width) - Math.max(a.origin.x, b.origin.x);
  const overlapY = Math.min(a.origin.y + a.size.height, b.origin.y + b.size.height) - Math.max(a.origin.y, b.origin.y);
  const bottomA = a.origin.y + a.size.height;
  const bottomB = b.origin.y + b.size.height;
  return overlapX > 0.5 && overlapY >= Math.min(a.size.height, b.size.height) / 2 && Math.abs(bottomA - bottomB) <= 1;
}

// The new segments moved down by 3.5 until none meets an existing underline (at most five steps).
export function stepUnderline(segments: Rect[], existing: Rect[]): Rect[] {
  let current = segments;
  for (let i = 0; i < 5; i++) {
    if (!current.some((s) => existing.some((e) => clashes(s, e)))) break;
    current = current.map((s) => ({ origin: { x: s.origin.x, y: s.origin.y + UNDERLINE_STEP }, size: s.size }));
  }
  return current;
}

// The segments of the underlines already on a page.
export function underlineSegments(annotations: { object: { type: number; segmentRects?: Rect[] } }[]): Rect[] {
  return annotations.flatMap((a) => (a.object.type === PdfAnnotationSubtype.UNDERLINE ? (a.object.segmentRects ?? []) : []));
}

export function unionRect(rects: Rect[]): Rect {
  const left = Math.min(...rects.map((r) => r.origin.x));
  const top = Math.min(...rects.map((r) => r.origin.y));
  const right = Math.max(...rects.map((r) => r.origin.x + r.size.width));
  const bottom = Math.max(...rects.map((r) => r.origin.y + r.size.height));
  return { origin: { x: left, y: top }, size: { width: right - left, height: bottom - top } };
}
