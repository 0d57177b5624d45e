// Snapping to the drawing's own lines: a uniform grid over the page's segments answers which segments
// pass near a point, and the best of their end points, crossings, midpoints and nearest points wins.
import type { Point } from "./values";

export type SnapKind = "end" | "intersection" | "mid" | "on";

export interface SnapHit {
  x: number;
  y: number;
  kind: SnapKind;
}

const CELL = 16;
const CELL_MIN = -4096;
const CELL_MAX = 16384 - 4096 - 1;
const EDGE = 1e-3;
const PRIORITY: Record<SnapKind, number> = { end: 0, intersection: 1, mid: 2, on: 3 };
const MAX_CROSSED = 60;
const STAMP_LIMIT = 4294967295;

function cellKey(cx: number, cy: number): number {
  return (cx + 4096) * 16384 + (cy + 4096);
}

/** Where along segment s of a packed x1 y1 x2 y2 list the closest point to (px, py) lies, 0 to 1. */
function closestAt(g: Float32Array, s: number, px: number, py: number): number {
  const x1 = g[s * 4];
  const y1 = g[s * 4 + 1];
  const dx = g[s * 4 + 2] - x1;
  const dy = g[s * 4 + 3] - y1;
  const len2 = dx * dx + dy * dy;
  return len2 > 0 ? Math.max(0, Math.min(1, ((px - x1) * dx + (py - y1) * dy) / len2)) : 0;
}

/** Distance from (px, py) to the closest point of segment s of a packed x1 y1 x2 y2 list. */
export function segmentDistance(g: Float32Array, s: number, px: number, py: number): number {
  const t = closestAt(g, s, px, py);
  const x1 = g[s * 4];
  const y1 = g[s * 4 + 1];
  return Math.hypot(px - (x1 + (g[s * 4 + 2] - x1) * t), py - (y1 + (g[s * 4 + 3] - y1) * t));
}

export class LineSnapper {
  /** x1 y1 x2 y2 of each segment, in page points. */
  private readonly segments: Float32Array;
  private readonly cells = new Map<number, number[]>();
  private readonly stamps: Uint32Array;
  private query = 0;

  constructor(segments: Float32Array) {
    this.segments = segments;
    const count = Math.floor(segments.length / 4);
    this.stamps = new Uint32Array(count);
    for (let s = 0; s < count; s++) this.list(s);
  }

  /**
   * Lists segment s in every cell it touches, column by column, so that the cells covering any square
   * hold every segment that passes through it, however short the piece inside a cell is. Cells outside
   * the key's range (below −65,536 pt or from 196,608 pt on) are left out.
   */
  private list(s: number): void {
    const g = this.segments;
    const left = g[s * 4] <= g[s * 4 + 2] ? s * 4 : s * 4 + 2;
    const right = left === s * 4 ? s * 4 + 2 : s * 4;
    const ax = g[left];
    const ay = g[left + 1];
    const bx = g[right];
    const by = g[right + 1];
    const slope = bx > ax ? (by - ay) / (bx - ax) : 0;
    const first = Math.max(CELL_MIN, Math.floor(ax / CELL));
    const last = Math.min(CELL_MAX, Math.floor(bx / CELL));
    for (let cx = first; cx <= last; cx++) {
      let ya = ay;
      let yb = by;
      if (bx > ax) {
        ya = ay + (Math.max(ax, cx * CELL) - ax) * slope;
        yb = ay + (Math.min(bx, (cx + 1) * CELL) - ax) * slope;
      }
      // the margin keeps a rounding error in ya or yb from dropping a cell the segment only grazes
      const top = Math.max(CELL_MIN, Math.floor((Math.min(ya, yb) - EDGE) / CELL));
      const bottom = Math.min(CELL_MAX, Math.floor((Math.max(ya, yb) + EDGE) / CELL));
      for (let cy = top; cy <= bottom; cy++) {
        const key = cellKey(cx, cy);
        const list = this.cells.get(key);
        if (list) list.push(s);
        else this.cells.set(key, [s]);
      }
    }
  }

  get size(): number {
    return this.stamps.length;
  }

  private closest(s: number, p: Point): { x: number; y: number } {
    const g = this.segments;
    const t = closestAt(g, s, p.x, p.y);
    return { x: g[s * 4] + (g[s * 4 + 2] - g[s * 4]) * t, y: g[s * 4 + 1] + (g[s * 4 + 3] - g[s * 4 + 1]) * t };
  }

  /** Every segment whose closest point lies within r of p, each once, with that distance. */
  near(p: Point, r: number): { index: number; distance: number }[] {
    if (++this.query >= STAMP_LIMIT) {
      this.stamps.fill(0);
      this.query = 1;
    }
    const stamp = this.query;
    const found: { index: number; distance: number }[] = [];
    const x0 = Math.floor((p.x - r) / CELL);
    const x1 = Math.floor((p.x + r) / CELL);
    const y0 = Math.floor((p.y - r) / CELL);
    const y1 = Math.floor((p.y + r) / CELL);
    for (let cx = x0; cx <= x1; cx++) {
      for (let cy = y0; cy <= y1; cy++) {
        const list = this.cells.get(cellKey(cx, cy));
        if (!list) continue;
        for (const s of list) {
          if (this.stamps[s] === stamp) continue;
          this.stamps[s] = stamp;
          const d = segmentDistance(this.segments, s, p.x, p.y);
          if (d <= r) found.push({ index: s, distance: d });
        }
      }
    }
    return found;
  }

  snap(p: Point, r: number): SnapHit | null {
    const near = this.near(p, r);
    if (near.length === 0) return null;
    const g = this.segments;
    let best: SnapHit | null = null;
    let bestDistance = Infinity;
    const offer = (x: number, y: number, kind: SnapKind) => {
      const d = Math.hypot(x - p.x, y - p.y);
      if (d > r) return;
      if (!best || PRIORITY[kind] < PRIORITY[best.kind] || (PRIORITY[kind] === PRIORITY[best.kind] && d < bestDistance)) {
        best = { x, y, kind };
        bestDistance = d;
      }
    };
    for (const { index: s } of near) {
      offer(g[s * 4], g[s * 4 + 1], "end");
      offer(g[s * 4 + 2], g[s * 4 + 3], "end");
      offer((g[s * 4] + g[s * 4 + 2]) / 2, (g[s * 4 + 1] + g[s * 4 + 3]) / 2, "mid");
      const c = this.closest(s, p);
      offer(c.x, c.y, "on");
    }
    const crossed = near.length <= MAX_CROSSED ? near : [...near].sort((a, b) => a.distance - b.distance).slice(0, MAX_CROSSED);
    for (let i = 0; i < crossed.length; i++) {
      const a = crossed[i].index * 4;
      for (let j = i + 1; j < crossed.length; j++) {
        const b = crossed[j].index * 4;
        const rx = g[a + 2] - g[a];
        const ry = g[a + 3] - g[a + 1];
        const sx = g[b + 2] - g[b];
        const sy = g[b + 3] - g[b + 1];
        const det = rx * sy - ry * sx;
        if (Math.abs(det) < 1e-9) continue;
        const qx = g[b] - g[a];
        const qy = g[b + 1] - g[a + 1];
        const t = (qx * sy - qy * sx) / det;
        const u = (qx * ry - qy * rx) / det;
        if (t < -1e-6 || t > 1.000001 || u < -1e-6 || u > 1.000001) continue;
        offer(g[a] + rx * t, g[a + 1] + ry * t, "intersection");
      }
    }
    return best;
  }
}
