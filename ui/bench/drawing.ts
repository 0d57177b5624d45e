// A generated drawing for the snapping benchmark: an A1 sheet (landscape, in points) with long wall and
// grid lines, hatched areas, and many tiny pieces of flattened curves and lettering, as page_geometry
// answers them (x1 y1 x2 y2 per segment, y downward). Seeded, so every run measures the same page.
import Flatbush from "flatbush";
import { segmentDistance } from "../src/measure/snapper";
import type { Point } from "../src/measure/values";

export const SHEET = { width: 2384, height: 1684 };

/** mulberry32: small, fast and the same on every machine. */
export function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function drawing(count: number, seed = 1): Float32Array {
  const rnd = random(seed);
  const out = new Float32Array(count * 4);
  let n = 0;
  const push = (x1: number, y1: number, x2: number, y2: number) => {
    if (n >= count) return;
    out.set([x1, y1, x2, y2], n * 4);
    n++;
  };
  const clampX = (x: number) => Math.max(0, Math.min(SHEET.width, x));
  const clampY = (y: number) => Math.max(0, Math.min(SHEET.height, y));

  // about 2 % long lines: walls and axes, mostly horizontal or vertical
  const long = Math.round(count * 0.02);
  for (let i = 0; i < long; i++) {
    const x = rnd() * SHEET.width;
    const y = rnd() * SHEET.height;
    const length = 150 + rnd() * 1500;
    const kind = rnd();
    if (kind < 0.45) push(x, y, clampX(x + length), y);
    else if (kind < 0.9) push(x, y, x, clampY(y + length));
    else {
      const a = rnd() * Math.PI;
      push(x, y, clampX(x + Math.cos(a) * length), clampY(y + Math.sin(a) * length));
    }
  }
  // about 10 %: hatched areas, parallel 45° strokes 3 pt apart
  const hatched = n + Math.round(count * 0.1);
  while (n < hatched) {
    const x = rnd() * (SHEET.width - 60);
    const y = rnd() * (SHEET.height - 60);
    const size = 20 + rnd() * 40;
    for (let k = 0; k * 3 < size && n < hatched; k++) push(x + k * 3, y + size, x + size, y + k * 3);
  }
  // the rest: flattened curves and lettering, clusters of short connected pieces (0.3 to 6 pt)
  while (n < count) {
    let x = rnd() * SHEET.width;
    let y = rnd() * SHEET.height;
    const glyphs = 3 + Math.floor(rnd() * 12);
    for (let g = 0; g < glyphs && n < count; g++) {
      let a = rnd() * Math.PI * 2;
      const pieces = 4 + Math.floor(rnd() * 12);
      for (let k = 0; k < pieces && n < count; k++) {
        const step = 0.3 + rnd() * 5.7;
        a += (rnd() - 0.5) * 1.2;
        const nx = clampX(x + Math.cos(a) * step);
        const ny = clampY(y + Math.sin(a) * step);
        push(x, y, nx, ny);
        x = nx;
        y = ny;
      }
      x += 4 + rnd() * 4;
    }
  }
  return out;
}

/** Points within 8 pt of a randomly chosen segment, so that most queries find something. */
export function queriesNear(segments: Float32Array, count: number, seed = 2): Point[] {
  const rnd = random(seed);
  const total = segments.length / 4;
  return Array.from({ length: count }, () => {
    const s = Math.floor(rnd() * total) * 4;
    const t = rnd();
    const a = rnd() * Math.PI * 2;
    const off = rnd() * 8;
    return {
      x: segments[s] + (segments[s + 2] - segments[s]) * t + Math.cos(a) * off,
      y: segments[s + 1] + (segments[s + 3] - segments[s + 1]) * t + Math.sin(a) * off,
    };
  });
}

/** The segments' bounding boxes in a packed R-tree. */
export function flatbushIndex(segments: Float32Array): Flatbush {
  const total = segments.length / 4;
  const index = new Flatbush(total);
  for (let s = 0; s < total; s++) {
    const x1 = segments[s * 4];
    const y1 = segments[s * 4 + 1];
    const x2 = segments[s * 4 + 2];
    const y2 = segments[s * 4 + 3];
    index.add(Math.min(x1, x2), Math.min(y1, y2), Math.max(x1, x2), Math.max(y1, y2));
  }
  index.finish();
  return index;
}

/** The same answer as LineSnapper.near: boxes touching p ± r, then the exact distance to each segment. */
export function flatbushNear(index: Flatbush, segments: Float32Array, p: Point, r: number): { index: number; distance: number }[] {
  const found: { index: number; distance: number }[] = [];
  index.search(p.x - r, p.y - r, p.x + r, p.y + r, (s) => {
    const d = segmentDistance(segments, s, p.x, p.y);
    if (d <= r) found.push({ index: s, distance: d });
    return false;
  });
  return found;
}
