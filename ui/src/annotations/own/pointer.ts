// Pointer rules of the line and shape tools: 45° snapping, closing a polygon, the ellipse from its
// centre.
import type { Pt } from "./geometry";

const STEP = Math.PI / 4;
const SNAP_WITHIN = (10 * Math.PI) / 180;

// The pointer snapped to the nearest multiple of 45° around `from` when within 10° of it.
export function snap45(from: Pt, to: Pt): Pt {
  const dx = to.x - from.x;
  const dy = to.y - from.y;
  const distance = Math.hypot(dx, dy);
  if (distance < 1) return to;
  const angle = Math.atan2(dy, dx);
  const snapped = Math.round(angle / STEP) * STEP;
  if (Math.abs(angle - snapped) > SNAP_WITHIN) return to;
  return { x: from.x + distance * Math.cos(snapped), y: from.y + distance * Math.sin(snapped) };
}

export function clampToPage(p: Pt, width: number, height: number): Pt {
  return { x: Math.min(Math.max(p.x, 0), width), y: Math.min(Math.max(p.y, 0), height) };
}

// Points that count for closing: each at least 1 from the one before.
export function distinctPoints(points: Pt[]): Pt[] {
  const out: Pt[] = [];
  for (const p of points) {
    const last = out[out.length - 1];
    if (!last || Math.hypot(p.x - last.x, p.y - last.y) >= 1) out.push(p);
  }
  return out;
}

export const CLOSE_WITHIN_PX = 7;

// True when a click at `p` closes the polygon: within 7 screen px of the first point, with at least
// three distinct points already placed.
export function closesPolygon(points: Pt[], p: Pt, scale: number): boolean {
  const distinct = distinctPoints(points);
  if (distinct.length < 3) return false;
  const first = distinct[0];
  return Math.hypot(p.x - first.x, p.y - first.y) * scale <= CLOSE_WITHIN_PX;
}

// The radius of a circle around `centre` through `pointer`, kept on the page.
export function ellipseRadius(centre: Pt, pointer: Pt, width: number, height: number): number {
  return Math.max(0, Math.min(Math.hypot(pointer.x - centre.x, pointer.y - centre.y), centre.x, centre.y, width - centre.x, height - centre.y));
}

export const CLICK_SLOP = 3;

// The ellipse tool's gesture: press at the centre and drag; a press and release without a move
// switches to a second press that sets the radius.
export class EllipseGesture {
  centre: Pt | null = null;
  twoClick = false;
  private moved = false;

  press(p: Pt): "start" | "finish" {
    if (this.centre && this.twoClick) return "finish";
    this.centre = p;
    this.twoClick = false;
    this.moved = false;
    return "start";
  }

  move(p: Pt): void {
    if (this.centre && Math.hypot(p.x - this.centre.x, p.y - this.centre.y) > CLICK_SLOP) this.moved = true;
  }

  // "finish" when the drag sets the radius; "wait" when it switched to two-click mode.
  release(): "finish" | "wait" | "none" {
    if (!this.centre) return "none";
    if (this.twoClick) return "wait";
    if (!this.moved) {
      this.twoClick = true;
      return "wait";
    }
    return "finish";
  }

  reset(): void {
    this.centre = null;
    this.twoClick = false;
    this.moved = false;
  }
}
