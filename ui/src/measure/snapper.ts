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
const SAMPLE = 8;
const PRIORITY: Record<SnapKind, number> = { end: 0, intersection: 1, mid: 2, on: 3 };
const MAX_CROSSED = 60;
const STAMP_LIMIT = 4294967295;

function cellKey(cx: number, cy: number): number {
  return (cx + 4096) * 16384 + (cy + 4096);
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
    for (let s = 0; s < count; s++) {
      const x1 = segments[s * 4];
      const y1 = segments[s * 4 + 1];
      const x2 = segments[s * 4 + 2];
      const y2 = segments[s * 4 + 3];
      const c = Math.max(1, Math.ceil(Math.hypot(x2 - x1, y2 - y1) / SAMPLE));
      let last = Number.NaN;
      for (let i = 0; i <= c; i++) {
        const t = i / c;
        const key = cellKey(Math.floor((x1 + (x2 - x1) * t) / CELL), Math.floor((y1 + (y2 - y1) * t) / CELL));
        if (key === last || !Number.isFinite(key)) continue;
        last = key;
        const list = this.cells.get(key);
        if (list) {
          if (list[list.length - 1] !== s) list.push(s);
        } else this.cells.set(key, [s]);
      }
    }
  }

  get size(): number {
    return this.stamps.length;
  }

  private closest(s: number, p: Point): { x: number; y: number; d: number } {
    const g = this.segments;
    const x1 = g[s * 4];
    const y1 = g[s * 4 + 1];
    const dx = g[s * 4 + 2] - x1;
    const dy = g[s * 4 + 3] - y1;
    const len2 = dx * dx + dy * dy;
    const t = len2 > 0 ? Math.max(0, Math.min(1, ((p.x - x1) * dx + (p.y - y1) * dy) / len2)) : 0;
    const x = x1 + dx * t;
    const y = y1 + dy * t;
    return { x, y, d: Math.hypot(p.x - x, p.y - y) };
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
          const d = this.closest(s, p).d;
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
