// Screen geometry of the editor's own annotation kinds, in page points (x right, y down). The back
// end builds the saved appearance streams from the same constructions and constants; both are
// checked against test-data/shape-geometry.json.

export interface Pt {
  x: number;
  y: number;
}

export type Seg = ["M", number, number] | ["L", number, number] | ["C", number, number, number, number, number, number] | ["Z"];
export type Path = Seg[];

// The handle factor of a quarter arc (4/3 tan(π/8)) and the shorter one of the bubbles' corners.
export const QUARTER_HANDLE = 0.5522847498307933;
export const CORNER_HANDLE = 0.5522847498;
// The largest number of bumps a cloud gets (as on the back end): a crafted rectangle of any size
// cannot make the page build a path of millions of curves.
export const MAX_CLOUD_BUMPS = 2000;

const COS30 = 0.8660254037844387;
const SIN30 = 0.5;

const add = (a: Pt, b: Pt): Pt => ({ x: a.x + b.x, y: a.y + b.y });
const sub = (a: Pt, b: Pt): Pt => ({ x: a.x - b.x, y: a.y - b.y });
const mul = (a: Pt, s: number): Pt => ({ x: a.x * s, y: a.y * s });
const len = (a: Pt): number => Math.hypot(a.x, a.y);
export const clamp = (v: number, lo: number, hi: number): number => Math.min(Math.max(v, lo), hi);

const M = (p: Pt): Seg => ["M", p.x, p.y];
const L = (p: Pt): Seg => ["L", p.x, p.y];
const C = (c1: Pt, c2: Pt, p: Pt): Seg => ["C", c1.x, c1.y, c2.x, c2.y, p.x, p.y];

export interface ArcSteps {
  n: number;
  d: number;
  k: number;
}

// An arc of total sweep σ in equal steps of at most a quarter turn.
export function arcSteps(sweep: number): ArcSteps {
  const raw = Math.ceil(sweep / (Math.PI / 2) - 0.000000001);
  const n = Number.isNaN(raw) ? 1 : clamp(raw, 1, 8);
  const d = sweep / n;
  return { n, d, k: (4 / 3) * Math.tan(d / 4) };
}

// One curve per index i in [i0, i1) of the ellipse around c.
export function arcSegments(a0: number, d: number, c: Pt, rx: number, ry: number, k: number, i0: number, i1: number): Path {
  const out: Path = [];
  for (let i = i0; i < i1; i++) {
    const a = a0 + i * d;
    const b = a + d;
    out.push(
      C(
        { x: c.x + rx * Math.cos(a) - k * rx * Math.sin(a), y: c.y + ry * Math.sin(a) + k * ry * Math.cos(a) },
        { x: c.x + rx * Math.cos(b) + k * rx * Math.sin(b), y: c.y + ry * Math.sin(b) - k * ry * Math.cos(b) },
        { x: c.x + rx * Math.cos(b), y: c.y + ry * Math.sin(b) },
      ),
    );
  }
  return out;
}

export function circlePath(cx: number, cy: number, r: number): Path {
  return [M({ x: cx + r, y: cy }), ...arcSegments(0, Math.PI / 2, { x: cx, y: cy }, r, r, QUARTER_HANDLE, 0, 4), ["Z"]];
}

export function polylinePath(points: Pt[], close: boolean): Path {
  const out: Path = points.map((p, i) => (i === 0 ? M(p) : L(p)));
  if (close && points.length > 0) out.push(["Z"]);
  return out;
}

export const LINE_ENDINGS = ["None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash"] as const;
export type LineEndingName = (typeof LINE_ENDINGS)[number];

export interface Glyph {
  path: Path;
  filled: boolean;
}

// The glyph of a line ending at `end`, pointing along `angle` (out of the line); none for None.
export function lineEndingPath(ending: LineEndingName, lw: number, angle: number, end: Pt, scale: number): Glyph | null {
  const a = lw * scale;
  const arrow = (phi: number, closed: boolean): Glyph => {
    const u = { x: Math.cos(phi), y: Math.sin(phi) };
    const p = { x: -Math.sin(phi), y: Math.cos(phi) };
    const base = sub(end, mul(u, 9 * a * COS30));
    const half = 9 * a * SIN30;
    const left = add(base, mul(p, half));
    const right = sub(base, mul(p, half));
    return closed ? { path: polylinePath([end, left, right], true), filled: true } : { path: polylinePath([left, end, right], false), filled: false };
  };
  const u = { x: Math.cos(angle), y: Math.sin(angle) };
  const p = { x: -Math.sin(angle), y: Math.cos(angle) };
  switch (ending) {
    case "Square": {
      const u3 = mul(u, 3 * a);
      const p3 = mul(p, 3 * a);
      return { path: polylinePath([sub(sub(end, u3), p3), sub(add(end, u3), p3), add(add(end, u3), p3), add(sub(end, u3), p3)], true), filled: true };
    }
    case "Circle":
      return { path: circlePath(end.x, end.y, 2.5 * a), filled: true };
    case "Diamond":
      return { path: polylinePath([sub(end, mul(p, 3 * a)), add(end, mul(u, 3 * a)), add(end, mul(p, 3 * a)), sub(end, mul(u, 3 * a))], true), filled: true };
    case "OpenArrow":
      return arrow(angle, false);
    case "ClosedArrow":
      return arrow(angle, true);
    case "Butt":
      return { path: polylinePath([sub(end, mul(p, 3 * a)), add(end, mul(p, 3 * a))], false), filled: false };
    case "ROpenArrow":
      return arrow(angle + Math.PI, false);
    case "RClosedArrow":
      return arrow(angle + Math.PI, true);
    case "Slash": {
      const w = { x: Math.cos(angle + (2 * Math.PI) / 3), y: Math.sin(angle + (2 * Math.PI) / 3) };
      return { path: polylinePath([sub(end, mul(w, 9 * a)), add(end, mul(w, 9 * a))], false), filled: false };
    }
    default:
      return null;
  }
}

export interface CloudOutline {
  angles: number[];
  cx: number;
  cy: number;
  rx: number;
  ry: number;
  g: number; // how far the bumps reach beyond the ellipse
  s: number; // bump size
}

export function cloudOutline(x: number, y: number, w: number, h: number): CloudOutline {
  let s = clamp(0.32 * Math.min(w, h), 8, 40);
  if (Number.isNaN(s)) s = 8;
  const g = 0.42 * s;
  const rx = Math.max(w / 2 - g, w / 4);
  const ry = Math.max(h / 2 - g, h / 4);
  const cx = x + w / 2;
  const cy = y + h / 2;
  const table = new Float64Array(361);
  let prev = { x: cx + rx, y: cy };
  for (let i = 1; i <= 360; i++) {
    const th = (i / 360) * Math.PI * 2;
    const next = { x: cx + rx * Math.cos(th), y: cy + ry * Math.sin(th) };
    table[i] = table[i - 1] + len(sub(next, prev));
    prev = next;
  }
  const total = table[360];
  const raw = Math.sign(total / s) * Math.round(Math.abs(total / s));
  const n = Number.isNaN(raw) ? 8 : clamp(raw, 8, MAX_CLOUD_BUMPS);
  const angles: number[] = [];
  let m = 0;
  for (let j = 0; j < n; j++) {
    const t = (j * total) / n;
    while (m < 360 && t > table[m + 1]) m++;
    const span = m < 360 ? table[m + 1] - table[m] : 0;
    const f = span === 0 ? 0 : (t - table[m]) / span;
    angles.push(((m + f) / 360) * Math.PI * 2);
  }
  return { angles, cx, cy, rx, ry, g, s };
}

export function cloudBody(cloud: CloudOutline): Path {
  const pts = cloud.angles.map((a) => ({ x: cloud.cx + cloud.rx * Math.cos(a), y: cloud.cy + cloud.ry * Math.sin(a) }));
  if (pts.length === 0) return [];
  const out: Path = [M(pts[0])];
  for (let j = 0; j < pts.length; j++) {
    const a = pts[j];
    const b = pts[(j + 1) % pts.length];
    const e = sub(b, a);
    const o = mul({ x: e.y, y: -e.x }, 0.55);
    out.push(C(add(a, o), add(b, o), b));
  }
  out.push(["Z"]);
  return out;
}

// True when the tail point lies inside the ellipse of the body (2 % slack).
export function insideEllipse(x: number, y: number, w: number, h: number, t: Pt): boolean {
  const qx = (t.x - (x + w / 2)) / (w / 2);
  const qy = (t.y - (y + h / 2)) / (h / 2);
  return qx * qx + qy * qy <= 1.02;
}

export interface Dot {
  x: number;
  y: number;
  r: number;
}

export function thoughtDots(cloud: CloudOutline, x: number, y: number, w: number, h: number, tail: Pt): Dot[] {
  if (insideEllipse(x, y, w, h, tail)) return [];
  const phi = Math.atan2((tail.y - cloud.cy) / cloud.ry, (tail.x - cloud.cx) / cloud.rx);
  const edge = { x: cloud.cx + (cloud.rx + cloud.g) * Math.cos(phi), y: cloud.cy + (cloud.ry + cloud.g) * Math.sin(phi) };
  const t = sub(tail, edge);
  const l = len(t);
  if (!(l > 4)) return [];
  const r1 = clamp(0.08 * Math.min(w, h), 3, 14);
  const at = (p: Pt, r: number): Dot => ({ x: p.x, y: p.y, r });
  return [at(add(edge, mul(t, 0.25)), r1), at(add(edge, mul(t, 0.62)), 0.65 * r1), at(sub(tail, mul(t, (0.4 * r1) / l)), 0.4 * r1)];
}

export function roundRectBody(x: number, y: number, w: number, h: number, r: number, t: Pt): Path {
  const X = x;
  const Y = y;
  const R = x + w;
  const B = y + h;
  const c = { x: x + w / 2, y: y + h / 2 };
  const k = CORNER_HANDLE * r;
  let side: "none" | "top" | "right" | "bottom" | "left" = "none";
  let cut = 0;
  let g = 0;
  const inside = X - 1 <= t.x && t.x <= R + 1 && Y - 1 <= t.y && t.y <= B + 1;
  if (!inside) {
    const qx = (t.x - c.x) / (w / 2);
    const qy = (t.y - c.y) / (h / 2);
    if (Math.abs(qx) < Math.abs(qy)) side = qy <= 0 ? "top" : "bottom";
    else side = qx > 0 ? "right" : "left";
    const vertical = side === "left" || side === "right";
    const S = vertical ? h : w;
    g = Math.max(Math.min(0.9 * (S / 2 - r - 1), clamp(0.1 * S, 4, 30)), 1);
    const dx = t.x - c.x;
    const dy = t.y - c.y;
    const o = vertical ? (dx === 0 ? 0 : (dy * (w / 2)) / Math.abs(dx)) : dy === 0 ? 0 : (dx * (h / 2)) / Math.abs(dy);
    const lo = -(S / 2 - r - g);
    const hi = S / 2 - r - g;
    cut = lo <= hi ? clamp(o, lo, hi) : 0;
  }
  const out: Path = [M({ x: X + r, y: Y })];
  const line = (px: number, py: number) => out.push(["L", px, py]);
  const tail = (a: Pt, b: Pt) => {
    line(a.x, a.y);
    line(t.x, t.y);
    line(b.x, b.y);
  };
  if (side === "top") tail({ x: c.x + cut - g, y: Y }, { x: c.x + cut + g, y: Y });
  line(R - r, Y);
  if (r > 0) out.push(C({ x: R - r + k, y: Y }, { x: R, y: Y + r - k }, { x: R, y: Y + r }));
  if (side === "right") tail({ x: R, y: c.y + cut - g }, { x: R, y: c.y + cut + g });
  line(R, B - r);
  if (r > 0) out.push(C({ x: R, y: B - r + k }, { x: R - r + k, y: B }, { x: R - r, y: B }));
  if (side === "bottom") tail({ x: c.x + cut + g, y: B }, { x: c.x + cut - g, y: B });
  line(X + r, B);
  if (r > 0) out.push(C({ x: X + r - k, y: B }, { x: X, y: B - r + k }, { x: X, y: B - r }));
  if (side === "left") tail({ x: X, y: c.y + cut + g }, { x: X, y: c.y + cut - g });
  line(X, Y + r);
  if (r > 0) out.push(C({ x: X, y: Y + r - k }, { x: X + r - k, y: Y }, { x: X + r, y: Y }));
  out.push(["Z"]);
  return out;
}

export function ovalBody(x: number, y: number, w: number, h: number, t: Pt): Path {
  const a = w / 2;
  const b = h / 2;
  const c = { x: x + a, y: y + b };
  if (insideEllipse(x, y, w, h, t)) {
    return [M({ x: c.x + a, y: c.y }), ...arcSegments(0, Math.PI / 2, c, a, b, QUARTER_HANDLE, 0, 4), ["Z"]];
  }
  const theta = Math.atan2((t.y - c.y) / b, (t.x - c.x) / a);
  const a0 = theta + 0.2;
  const steps = arcSteps(2 * Math.PI - 0.4);
  return [M({ x: c.x + a * Math.cos(a0), y: c.y + b * Math.sin(a0) }), ...arcSegments(a0, steps.d, c, a, b, steps.k, 0, steps.n), L(t), ["Z"]];
}

// The points of a path: those of moves and lines, the three of each curve.
export function pathPoints(path: Path): Pt[] {
  const out: Pt[] = [];
  for (const s of path) {
    if (s[0] === "M" || s[0] === "L") out.push({ x: s[1], y: s[2] });
    else if (s[0] === "C") out.push({ x: s[1], y: s[2] }, { x: s[3], y: s[4] }, { x: s[5], y: s[6] });
  }
  return out;
}

const two = (v: number): string => {
  const r = Math.round(v * 100) / 100;
  return String(Object.is(r, -0) ? 0 : r);
};

// SVG path text with every coordinate taken relative to `origin` and rounded to two decimals.
export function svgPath(path: Path, origin: Pt = { x: 0, y: 0 }): string {
  const parts: string[] = [];
  for (const s of path) {
    if (s[0] === "Z") {
      parts.push("Z");
      continue;
    }
    parts.push(s[0]);
    for (let i = 1; i < s.length; i += 2) parts.push(two((s[i] as number) - origin.x), two((s[i + 1] as number) - origin.y));
  }
  return parts.join(" ");
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function boundsOf(points: Pt[]): Box {
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (const p of points) {
    if (!Number.isNaN(p.x)) {
      box.left = Math.min(box.left, p.x);
      box.right = Math.max(box.right, p.x);
    }
    if (!Number.isNaN(p.y)) {
      box.top = Math.min(box.top, p.y);
      box.bottom = Math.max(box.bottom, p.y);
    }
  }
  return box;
}
