// The shapes a measurement is drawn with on screen, in page points: its path, a distance's arrowheads
// and end ticks, a perimeter's vertex dots, an angle's arc and the label box.
import type { MeasureData } from "../annotations/extraData";
import { arcRadius, armAngles } from "./label";
import type { MeasureKind, Point } from "./values";

export interface MeasureDrawing {
  /** The measured shape as SVG path data. */
  path: string;
  closed: boolean;
  arrowheads: string[];
  ticks: string[];
  dots: { cx: number; cy: number; r: number }[];
  arc: string | null;
  label: { cx: number; cy: number; w: number; h: number; rot: number; text: string; fs: number } | null;
}

const n = (v: number) => Number(v.toFixed(3));

function pathOf(points: readonly Point[], closed: boolean): string {
  if (points.length === 0) return "";
  return points.map((p, i) => `${i === 0 ? "M" : "L"}${n(p.x)} ${n(p.y)}`).join(" ") + (closed ? " Z" : "");
}

/** A filled arrowhead at `tip`, pointing away from `from`. */
function arrowhead(tip: Point, from: Point, length: number): string {
  const d = Math.hypot(tip.x - from.x, tip.y - from.y) || 1;
  const ux = (tip.x - from.x) / d;
  const uy = (tip.y - from.y) / d;
  const bx = tip.x - ux * length;
  const by = tip.y - uy * length;
  const half = 0.35 * length;
  return `M${n(tip.x)} ${n(tip.y)} L${n(bx - uy * half)} ${n(by + ux * half)} L${n(bx + uy * half)} ${n(by - ux * half)} Z`;
}

function tick(at: Point, other: Point, half: number): string {
  const d = Math.hypot(at.x - other.x, at.y - other.y) || 1;
  const nx = -(at.y - other.y) / d;
  const ny = (at.x - other.x) / d;
  return `M${n(at.x - nx * half)} ${n(at.y - ny * half)} L${n(at.x + nx * half)} ${n(at.y + ny * half)}`;
}

/** The arc around p1 from the arm of p0 to the arm of p2, the short way. */
function angleArc(points: readonly Point[]): string {
  const p1 = points[1];
  const r = arcRadius(points);
  const [a0, a2] = armAngles(points);
  const sweep = a2 > a0 ? 1 : 0;
  return `M${n(p1.x + r * Math.cos(a0))} ${n(p1.y + r * Math.sin(a0))} A${n(r)} ${n(r)} 0 0 ${sweep} ${n(p1.x + r * Math.cos(a2))} ${n(p1.y + r * Math.sin(a2))}`;
}

export function measureDrawing(kind: MeasureKind, points: readonly Point[], data: MeasureData, width: number): MeasureDrawing {
  const fs = data.fs ?? 10;
  const shape = kind === "angle" ? points.slice(0, 3) : points;
  const drawing: MeasureDrawing = { path: pathOf(shape, kind === "area"), closed: kind === "area", arrowheads: [], ticks: [], dots: [], arc: null, label: null };
  if (kind === "distance" && points.length >= 2) {
    const [a, b] = points;
    const length = Math.max(5, 4 * width);
    drawing.arrowheads = [arrowhead(a, b, length), arrowhead(b, a, length)];
    drawing.ticks = [tick(a, b, 0.6 * fs), tick(b, a, 0.6 * fs)];
  }
  if (kind === "perimeter") drawing.dots = points.map((p) => ({ cx: p.x, cy: p.y, r: Math.max(1.2, 1.5 * width) }));
  if (kind === "angle" && points.length >= 3) drawing.arc = angleArc(points);
  if (data.text && points.length > 0 && typeof data.w === "number" && typeof data.h === "number") {
    drawing.label = { cx: points[0].x + (data.lx ?? 0), cy: points[0].y + (data.ly ?? 0), w: data.w, h: data.h, rot: data.rot ?? 0, text: data.text, fs };
  }
  return drawing;
}
