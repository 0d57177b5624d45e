// Where a measurement's label sits and the rectangle the annotation needs to hold its shape and label.
import type { MeasureKind, Point } from "./values";

export interface LabelBox {
  /** Label centre in page points. */
  cx: number;
  cy: number;
  w: number;
  h: number;
  /** Rotation in degrees, y downward. */
  rot: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The text's estimated width: half the font size for ASCII and half-width kana, the full size otherwise. */
export function textWidth(text: string, fs: number): number {
  let width = 0;
  for (const char of text) {
    const code = char.codePointAt(0) ?? 0;
    const narrow = (code >= 0x20 && code <= 0x7e) || (code >= 0xff61 && code <= 0xff9f);
    width += narrow ? 0.5 * fs : fs;
  }
  return width;
}

export function labelSize(text: string, fs: number): { w: number; h: number } {
  return { w: textWidth(text, fs) + 4, h: fs * 1.18 + 2 };
}

/** The radius of an angle's arc. */
export function arcRadius(points: readonly Point[]): number {
  const [p0, p1, p2] = points;
  return Math.max(6, Math.min(36, 0.3 * Math.min(Math.hypot(p0.x - p1.x, p0.y - p1.y), Math.hypot(p2.x - p1.x, p2.y - p1.y))));
}

/** The directions of an angle's two arms from its vertex, the second within π of the first. */
export function armAngles(points: readonly Point[]): [number, number] {
  const [p0, p1, p2] = points;
  const a0 = Math.atan2(p0.y - p1.y, p0.x - p1.x);
  let a2 = Math.atan2(p2.y - p1.y, p2.x - p1.x);
  while (a2 - a0 > Math.PI) a2 -= 2 * Math.PI;
  while (a2 - a0 < -Math.PI) a2 += 2 * Math.PI;
  return [a0, a2];
}

/** The area centroid, or the mean of the vertices for a polygon without area. */
export function centroid(points: readonly Point[]): Point {
  let twice = 0;
  let cx = 0;
  let cy = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    const cross = a.x * b.y - b.x * a.y;
    twice += cross;
    cx += (a.x + b.x) * cross;
    cy += (a.y + b.y) * cross;
  }
  if (Math.abs(twice / 2) < 1e-6) {
    const n = points.length;
    return { x: points.reduce((s, p) => s + p.x, 0) / n, y: points.reduce((s, p) => s + p.y, 0) / n };
  }
  return { x: cx / (3 * twice), y: cy / (3 * twice) };
}

export function placeLabel(kind: MeasureKind, points: readonly Point[], text: string, fs: number): LabelBox {
  const { w, h } = labelSize(text, fs);
  if (points.length < 2) return { cx: points[0]?.x ?? 0, cy: points[0]?.y ?? 0, w, h, rot: 0 };
  if (kind === "area") {
    const c = centroid(points);
    return { cx: c.x, cy: c.y, w, h, rot: 0 };
  }
  if (kind === "angle" && points.length >= 3) {
    const p1 = points[1];
    const [a0, a2] = armAngles(points);
    const mid = (a0 + a2) / 2;
    const d = arcRadius(points) + 0.4 * fs + Math.max(w, h) / 2;
    return { cx: p1.x + d * Math.cos(mid), cy: p1.y + d * Math.sin(mid), w, h, rot: 0 };
  }
  let best = 1;
  let bestLength = -1;
  for (let i = 1; i < points.length; i++) {
    const length = Math.hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    if (length > bestLength) {
      best = i;
      bestLength = length;
    }
  }
  const a = points[best - 1];
  const b = points[best];
  let rot = (Math.atan2(b.y - a.y, b.x - a.x) * 180) / Math.PI;
  if (rot <= -90) rot += 180;
  else if (rot > 90) rot -= 180;
  const rad = (rot * Math.PI) / 180;
  const offset = w / 2 + 0.25 * fs + h / 2;
  return { cx: (a.x + b.x) / 2 + offset * Math.sin(rad), cy: (a.y + b.y) / 2 - offset * Math.cos(rad), w, h, rot };
}

/** The corners of the label box after its rotation. */
export function labelCorners(box: LabelBox): Point[] {
  const rad = (box.rot * Math.PI) / 180;
  const cos = Math.cos(rad);
  const sin = Math.sin(rad);
  return [
    [-1, -1],
    [1, -1],
    [1, 1],
    [-1, 1],
  ].map(([sx, sy]) => {
    const dx = (sx * box.w) / 2;
    const dy = (sy * box.h) / 2;
    return { x: box.cx + dx * cos - dy * sin, y: box.cy + dx * sin + dy * cos };
  });
}

/** The annotation's rectangle: the points, the label and an angle's arc, grown for the stroke and arrowheads. */
export function measureRect(kind: MeasureKind, points: readonly Point[], box: LabelBox, width: number): Rect {
  const all = [...points, ...labelCorners(box)];
  if (kind === "angle" && points.length >= 3) {
    const r = arcRadius(points);
    const p1 = points[1];
    all.push({ x: p1.x - r, y: p1.y - r }, { x: p1.x + r, y: p1.y + r });
  }
  const grow = width / 2 + (kind === "distance" ? Math.max(5, 4 * width) : 2 * width) + 1;
  const xs = all.map((p) => p.x);
  const ys = all.map((p) => p.y);
  const left = Math.min(...xs) - grow;
  const top = Math.min(...ys) - grow;
  return { x: left, y: top, width: Math.max(...xs) + grow - left, height: Math.max(...ys) + grow - top };
}
