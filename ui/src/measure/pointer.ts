// Where a pointer position lands while measuring, and the gestures of the measure tools: a distance by
// drag or two clicks, a perimeter, area or angle by clicks.
import { clampToPage } from "../annotations/own/pointer";
import type { LineSnapper, SnapHit } from "./snapper";
import { snapToGrid } from "./grid";
import type { MeasureKind, Point } from "./values";

export const SNAP_PX = 10;
export const DRAG_PX = 4;
export const CLOSE_PX = 8;
const STEP = Math.PI / 4;
const SHIFT_WITHIN = (22.6 * Math.PI) / 180;

export interface PointerContext {
  pageWidth: number;
  pageHeight: number;
  zoom: number;
  /** The page's snapper, or its loading state; null when snapping to the drawing is off. */
  geometry: LineSnapper | "loading" | "failed" | null;
  alt: boolean;
  shift: boolean;
  /** The last point placed, for Shift's 45° steps. */
  last: Point | null;
  /** Grid step in points; 0 without grid snapping. */
  gridStep: number;
}

export interface PlacedPoint {
  point: Point;
  hit: SnapHit | null;
  loading: boolean;
}

/** The direction from `from` turned to the nearest multiple of 45°. */
export function shift45(from: Point, to: Point): Point {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const distance = Math.hypot(dx, dy);
  if (distance === 0) return to;
  const angle = Math.atan2(dy, dx);
  const snapped = Math.round(angle / STEP) * STEP;
  if (Math.abs(angle - snapped) > SHIFT_WITHIN) return to;
  return { x: from.x + distance * Math.cos(snapped), y: from.y + distance * Math.sin(snapped) };
}

/** Clamp, snap to the drawing (a hit is final), Shift's 45°, the grid, clamp again. */
export function placePoint(raw: Point, c: PointerContext): PlacedPoint {
  let p = clampToPage(raw, c.pageWidth, c.pageHeight);
  let loading = false;
  if (c.geometry && !c.alt) {
    if (c.geometry === "loading") loading = true;
    else if (c.geometry !== "failed") {
      const hit = c.geometry.snap(p, SNAP_PX / c.zoom);
      if (hit) return { point: { x: hit.x, y: hit.y }, hit, loading: false };
    }
  }
  if (c.shift && c.last) p = shift45(c.last, p);
  p = clampToPage(snapToGrid(p, c.gridStep), c.pageWidth, c.pageHeight);
  return { point: p, hit: null, loading };
}

export type GestureResult = { done: false } | { done: true; points: Point[] } | { done: true; points: null };

/** A distance (or calibration): press, drag and release; or a click for the start and a press for the end. */
export class DistanceGesture {
  private start: Point | null = null;
  private pressedAt: Point | null = null;
  private pressScreen: Point | null = null;

  get first(): Point | null {
    return this.start;
  }

  press(p: Point, screen: Point): GestureResult {
    if (this.start && !this.pressedAt) {
      const points = [this.start, p];
      this.start = null;
      return { done: true, points };
    }
    this.start = p;
    this.pressedAt = p;
    this.pressScreen = screen;
    return { done: false };
  }

  release(p: Point, screen: Point): GestureResult {
    if (!this.pressedAt || !this.pressScreen) return { done: false };
    const dragged = Math.hypot(screen.x - this.pressScreen.x, screen.y - this.pressScreen.y) > DRAG_PX;
    const start = this.pressedAt;
    this.pressedAt = null;
    this.pressScreen = null;
    if (!dragged) return { done: false };
    this.start = null;
    return { done: true, points: [start, p] };
  }

  cancel(): void {
    this.start = null;
    this.pressedAt = null;
    this.pressScreen = null;
  }
}

/** Perimeter, area and angle: each click adds a point. */
export class PathGesture {
  points: Point[] = [];

  constructor(private readonly kind: Exclude<MeasureKind, "distance">) {}

  click(p: Point, zoom: number): GestureResult {
    const last = this.points[this.points.length - 1];
    if (last && Math.hypot(p.x - last.x, p.y - last.y) < 0.5) return { done: false };
    const first = this.points[0];
    if (this.kind === "area" && first && this.points.length >= 3 && Math.hypot(p.x - first.x, p.y - first.y) <= CLOSE_PX / zoom) return this.finish();
    this.points.push(p);
    if (this.kind === "angle" && this.points.length === 3) return this.finish();
    return { done: false };
  }

  /** A double or right click, or leaving the tool: enough points make a measurement, else they go. */
  finish(): GestureResult {
    const points = this.points;
    this.points = [];
    const enough = this.kind === "area" ? points.length >= 3 : this.kind === "perimeter" ? points.length >= 2 : points.length === 3;
    return { done: true, points: enough ? points : null };
  }
}
