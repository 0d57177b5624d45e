// Geometry of the selection menus: align, distribute and centre several annotation rectangles, and
// the size rules of single style changes (stroke width 0, a text box's font size and border width).
// Rectangles are in page points, origin top left, y downward.
import { dashKeyOf, dashPatch, STROKE_WIDTHS } from "../annotations/styles";

export interface Box {
  origin: { x: number; y: number };
  size: { width: number; height: number };
}

export interface Offset {
  dx: number;
  dy: number;
}

export type AlignMode = "left" | "centerX" | "right" | "top" | "centerY" | "bottom";
export type Axis = "x" | "y";

export const ALIGN_MIN = 2;
export const DISTRIBUTE_MIN = 3;

const left = (r: Box) => r.origin.x;
const top = (r: Box) => r.origin.y;
const right = (r: Box) => r.origin.x + r.size.width;
const bottom = (r: Box) => r.origin.y + r.size.height;

export function unionBox(rects: readonly Box[]): Box {
  const l = Math.min(...rects.map(left));
  const t = Math.min(...rects.map(top));
  const r = Math.max(...rects.map(right));
  const b = Math.max(...rects.map(bottom));
  return { origin: { x: l, y: t }, size: { width: r - l, height: b - t } };
}

// One offset per rectangle, in the given order, that lines it up with the union box's edge or centre.
export function alignOffsets(rects: readonly Box[], mode: AlignMode): Offset[] {
  if (rects.length === 0) return [];
  const u = unionBox(rects);
  return rects.map((r) => {
    switch (mode) {
      case "left":
        return { dx: left(u) - left(r), dy: 0 };
      case "right":
        return { dx: right(u) - right(r), dy: 0 };
      case "centerX":
        return { dx: left(u) + u.size.width / 2 - (left(r) + r.size.width / 2), dy: 0 };
      case "top":
        return { dx: 0, dy: top(u) - top(r) };
      case "bottom":
        return { dx: 0, dy: bottom(u) - bottom(r) };
      case "centerY":
        return { dx: 0, dy: top(u) + u.size.height / 2 - (top(r) + r.size.height / 2) };
    }
  });
}

// Equal gaps between the rectangles along an axis; the first and last (by centre) stay. Ties keep the
// given order. Fewer than three rectangles are not moved.
export function distributeOffsets(rects: readonly Box[], axis: Axis): Offset[] {
  const zero = rects.map(() => ({ dx: 0, dy: 0 }));
  if (rects.length < DISTRIBUTE_MIN) return zero;
  const start = axis === "x" ? left : top;
  const size = (r: Box) => (axis === "x" ? r.size.width : r.size.height);
  const centre = (r: Box) => start(r) + size(r) / 2;
  const order = rects.map((r, i) => ({ r, i })).sort((a, b) => centre(a.r) - centre(b.r) || a.i - b.i);
  const first = order[0].r;
  const last = order[order.length - 1].r;
  const total = order.reduce((sum, e) => sum + size(e.r), 0);
  const gap = (start(last) + size(last) - start(first) - total) / (order.length - 1);
  let at = start(first);
  const out = zero.slice();
  for (const { r, i } of order) {
    const d = at - start(r);
    out[i] = axis === "x" ? { dx: d, dy: 0 } : { dx: 0, dy: d };
    at += size(r) + gap;
  }
  return out;
}

// The one offset that centres the rectangles as a whole on the page along an axis.
export function centreOffset(rects: readonly Box[], page: { width: number; height: number }, axis: Axis): Offset {
  if (rects.length === 0) return { dx: 0, dy: 0 };
  const u = unionBox(rects);
  if (axis === "x") return { dx: (page.width - u.size.width) / 2 - left(u), dy: 0 };
  return { dx: 0, dy: (page.height - u.size.height) / 2 - top(u) };
}

// An offset worth applying: more than 0.01 pt in either axis.
export function isMove(offset: Offset): boolean {
  return Math.abs(offset.dx) > 0.01 || Math.abs(offset.dy) > 0.01;
}

export function moveBox(r: Box, o: Offset): Box {
  return { origin: { x: r.origin.x + o.dx, y: r.origin.y + o.dy }, size: { ...r.size } };
}

// ---- stroke width ----

export interface StrokeLike {
  strokeWidth?: number;
  color?: string;
  interiorColor?: string;
  strokeDashArray?: number[];
  strokeStyle?: unknown;
  custom?: unknown;
}

function extraOf(a: { custom?: unknown }): Record<string, unknown> {
  const c = a.custom;
  return typeof c === "object" && c !== null && !Array.isArray(c) ? (c as Record<string, unknown>) : {};
}

export function hasNoStroke(a: { custom?: unknown }): boolean {
  return extraOf(a).tvNoStroke === true;
}

// The width the menu shows: 0 for a shape drawn without its outline, else the stroke width (1 when unset).
export function displayedWidth(a: StrokeLike): number {
  if (hasNoStroke(a)) return 0;
  return typeof a.strokeWidth === "number" && Number.isFinite(a.strokeWidth) ? a.strokeWidth : 1;
}

// The width choices of the menu: the palette's stroke widths, 0 for shapes that may lose their outline, and the
// current width, sorted without repeats.
export function widthChoices(current: number, allowZero: boolean): number[] {
  const set = new Set<number>([...STROKE_WIDTHS, current]);
  if (allowZero) set.add(0);
  return [...set].sort((a, b) => a - b);
}

export function isUnfilled(a: StrokeLike): boolean {
  const fill = a.interiorColor ?? a.color;
  return fill === undefined || fill === null || fill === "" || fill === "transparent";
}

// Whether choosing width 0 for this shape makes it invisible (the menu warns first).
export function isInvisibleShapeWidth(a: StrokeLike, width: number): boolean {
  return width === 0 && isUnfilled(a);
}

// The patch a width choice makes. `shape`: Square, Circle or Polygon; `dashed`: a dash kind (its pattern follows the width).
export function widthPatch(a: StrokeLike, width: number, shape: boolean, dashed: boolean): Record<string, unknown> {
  const patch: Record<string, unknown> = { strokeWidth: width };
  if (shape && (width === 0 || hasNoStroke(a))) patch.custom = { ...extraOf(a), tvNoStroke: width === 0 };
  if (width > 0 && dashed) {
    const key = dashKeyOf({ strokeStyle: a.strokeStyle, strokeDashArray: a.strokeDashArray, strokeWidth: displayedWidth(a) });
    if (key !== "solid") Object.assign(patch, dashPatch(key, width));
  }
  return patch;
}

// ---- text boxes ----

// The rectangle of a text box whose font size changes from `oldSize` to `newSize`: wider up to the
// page's right edge (4 pt margin), and as many lines higher as the narrower box needs. `lineHeight`
// is the height of one line of text at the new size with the border.
export function reflowTextBox(rect: Box, oldSize: number, newSize: number, pageWidth: number, lineHeight: number): Box {
  if (!(oldSize > 0) || !(newSize > 0)) return rect;
  const r = newSize / oldSize;
  const { width, height } = rect.size;
  const newWidth = Math.min(width * r, Math.max(width, pageWidth - rect.origin.x - 4));
  const lines = Math.ceil((width * r) / newWidth - 0.01);
  const newHeight = Math.max(lineHeight, height * r * lines);
  return { origin: { ...rect.origin }, size: { width: newWidth, height: newHeight } };
}

// A text box's rectangle after its border width changes: it grows by twice the difference.
export function borderResize(rect: Box, oldWidth: number, newWidth: number): Box {
  const d = 2 * (newWidth - oldWidth);
  return { origin: { ...rect.origin }, size: { width: rect.size.width + d, height: rect.size.height + d } };
}
