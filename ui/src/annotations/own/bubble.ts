// Callout bubbles: the body and tail of each shape, the text area, the stored fields (rectangle,
// rectangle differences, callout line) and reading them back.
import type { BubbleShape } from "../extraData";
import { boundsOf, clamp, cloudBody, cloudOutline, ovalBody, pathPoints, roundRectBody, thoughtDots, type Dot, type Path, type Pt } from "./geometry";

export const MIN_BODY = { width: 30, height: 20 };
export const CLICK_BODY = { width: 140, height: 56 };

export interface Body {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function cornerRadius(shape: BubbleShape, w: number, h: number): number {
  return shape === "roundRect" ? 0.2 * Math.min(w, h) : 0;
}

export function bubbleBodyPath(shape: BubbleShape, body: Body, tip: Pt): { path: Path; dots: Dot[] } {
  const { x, y, width: w, height: h } = body;
  if (shape === "cloud") {
    const cloud = cloudOutline(x, y, w, h);
    return { path: cloudBody(cloud), dots: thoughtDots(cloud, x, y, w, h, tip) };
  }
  if (shape === "oval") return { path: ovalBody(x, y, w, h, tip), dots: [] };
  return { path: roundRectBody(x, y, w, h, cornerRadius(shape, w, h), tip), dots: [] };
}

// The box the text sits in: the body less the shape's inset, less half the stroke and 2.
export function bubbleTextArea(shape: BubbleShape, body: Body, strokeWidth: number): Body {
  const { x, y, width: w, height: h } = body;
  let ix = 0;
  let iy = 0;
  if (shape === "oval") {
    ix = (w / 2) * (1 - Math.SQRT1_2);
    iy = (h / 2) * (1 - Math.SQRT1_2);
  } else if (shape === "cloud") {
    const cloud = cloudOutline(x, y, w, h);
    ix = w / 2 - cloud.rx * Math.SQRT1_2;
    iy = h / 2 - cloud.ry * Math.SQRT1_2;
  } else {
    ix = iy = 0.3 * cornerRadius(shape, w, h);
  }
  const pad = strokeWidth / 2 + 2;
  return { x: x + ix + pad, y: y + iy + pad, width: Math.max(w - 2 * (ix + pad), 1), height: Math.max(h - 2 * (iy + pad), 1) };
}

// The middle of the body side nearest the tip.
export function bubbleAnchor(body: Body, tip: Pt): Pt {
  const cx = body.x + body.width / 2;
  const cy = body.y + body.height / 2;
  const dx = tip.x - cx;
  const dy = tip.y - cy;
  if (Math.abs(dx) >= Math.abs(dy)) return { x: dx >= 0 ? body.x + body.width : body.x, y: cy };
  return { x: cx, y: dy >= 0 ? body.y + body.height : body.y };
}

// The default tip of a new body: below it, or above when the page ends too soon.
export function defaultTip(body: Body, pageWidth: number, pageHeight: number): Pt {
  const n = clamp(0.6 * body.height, 18, 60);
  const x = clamp(body.x + 0.2 * body.width - 0.4 * n, 2, pageWidth - 2);
  const below = body.y + body.height + n;
  return { x, y: below <= pageHeight - 2 ? below : Math.max(2, body.y - n) };
}

export interface StoredRect {
  origin: Pt;
  size: { width: number; height: number };
}

export interface BubbleFields {
  rect: StoredRect;
  rectangleDifferences: { left: number; top: number; right: number; bottom: number };
  calloutLine: Pt[];
}

export interface BubbleGeometry extends BubbleFields {
  path: Path;
  dots: Dot[];
  textArea: Body;
  anchor: Pt;
}

export function bubbleGeometry(shape: BubbleShape, body: Body, tip: Pt, strokeWidth: number): BubbleGeometry {
  const { path, dots } = bubbleBodyPath(shape, body, tip);
  const points: Pt[] = [
    { x: body.x, y: body.y },
    { x: body.x + body.width, y: body.y + body.height },
    tip,
    ...pathPoints(path),
    ...dots.flatMap((d) => [
      { x: d.x - d.r, y: d.y - d.r },
      { x: d.x + d.r, y: d.y + d.r },
    ]),
  ];
  const box = boundsOf(points);
  const grow = strokeWidth / 2 + 1;
  const left = box.left - grow;
  const top = box.top - grow;
  const right = box.right + grow;
  const bottom = box.bottom + grow;
  const anchor = bubbleAnchor(body, tip);
  return {
    path,
    dots,
    textArea: bubbleTextArea(shape, body, strokeWidth),
    anchor,
    rect: { origin: { x: left, y: top }, size: { width: right - left, height: bottom - top } },
    rectangleDifferences: { left: body.x - left, top: body.y - top, right: right - (body.x + body.width), bottom: bottom - (body.y + body.height) },
    calloutLine: [tip, anchor, anchor],
  };
}

export interface BubbleSource {
  rect: StoredRect;
  rectangleDifferences?: { left?: number; top?: number; right?: number; bottom?: number } | null;
  calloutLine?: Pt[] | null;
}

// The body and tip of a stored bubble.
export function readBubble(a: BubbleSource): { body: Body; tip: Pt } {
  const rd = a.rectangleDifferences ?? {};
  const l = rd.left ?? 0;
  const t = rd.top ?? 0;
  const r = rd.right ?? 0;
  const b = rd.bottom ?? 0;
  const body = {
    x: a.rect.origin.x + l,
    y: a.rect.origin.y + t,
    width: Math.max(a.rect.size.width - l - r, 1),
    height: Math.max(a.rect.size.height - t - b, 1),
  };
  const first = a.calloutLine?.[0];
  return { body, tip: first ? { x: first.x, y: first.y } : { x: body.x, y: body.y + body.height + 20 } };
}

// The body between press and pointer while dragging: at least the minimum, kept on the page.
export function dragBody(press: Pt, pointer: Pt, pageWidth: number, pageHeight: number): Body {
  const width = Math.min(Math.max(Math.abs(pointer.x - press.x), MIN_BODY.width), pageWidth);
  const height = Math.min(Math.max(Math.abs(pointer.y - press.y), MIN_BODY.height), pageHeight);
  const x = pointer.x < press.x ? press.x - width : press.x;
  const y = pointer.y < press.y ? press.y - height : press.y;
  return { x: clamp(x, 0, pageWidth - width), y: clamp(y, 0, pageHeight - height), width, height };
}

export function clickBody(press: Pt, pageWidth: number, pageHeight: number): Body {
  const width = Math.min(CLICK_BODY.width, pageWidth);
  const height = Math.min(CLICK_BODY.height, pageHeight);
  return { x: clamp(press.x, 0, pageWidth - width), y: clamp(press.y, 0, pageHeight - height), width, height };
}

// Auto-grow: the body enlarged until its text area holds `needed` points of text (up to four rounds).
export function growBody(shape: BubbleShape, body: Body, strokeWidth: number, needed: number): Body {
  let current = body;
  for (let i = 0; i < 4; i++) {
    const area = bubbleTextArea(shape, current, strokeWidth);
    if (area.height >= needed - 0.5) break;
    const ratio = current.height > 0 ? area.height / current.height : 0;
    const missing = needed - area.height;
    current = { ...current, height: current.height + missing / (ratio || 0.5) + 0.5 };
  }
  return current;
}

export const BUBBLE_LINE_HEIGHT = 1.18;

export function bubbleTextHeight(lines: number, fontSize: number): number {
  return lines * fontSize * BUBBLE_LINE_HEIGHT + 1;
}

export interface StoredBubble extends BubbleSource {
  strokeWidth?: number;
  custom?: unknown;
}

// The stored fields of a bubble rebuilt from its body and tip (the body at least the minimum).
export function bubbleFields(shape: BubbleShape, body: Body, tip: Pt, strokeWidth: number): BubbleFields {
  const b = { ...body, width: Math.max(body.width, MIN_BODY.width), height: Math.max(body.height, MIN_BODY.height) };
  const g = bubbleGeometry(shape, b, tip, strokeWidth);
  return { rect: g.rect, rectangleDifferences: g.rectangleDifferences, calloutLine: g.calloutLine };
}

// The three handles of a bubble: tip, body top left, body bottom right.
export function bubbleHandles(a: BubbleSource): Pt[] {
  const { body, tip } = readBubble(a);
  return [tip, { x: body.x, y: body.y }, { x: body.x + body.width, y: body.y + body.height }];
}

export function bubbleFromHandles(shape: BubbleShape, handles: Pt[], strokeWidth: number): BubbleFields {
  const [tip, a, b] = handles;
  const body = { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
  return bubbleFields(shape, body, tip, strokeWidth);
}

// A bubble moved by (dx, dy): its rectangle and callout line move along.
export function movedBubble(a: BubbleSource, dx: number, dy: number): Pick<BubbleFields, "rect" | "calloutLine"> {
  return {
    rect: { origin: { x: a.rect.origin.x + dx, y: a.rect.origin.y + dy }, size: a.rect.size },
    calloutLine: (a.calloutLine ?? []).map((p) => ({ x: p.x + dx, y: p.y + dy })),
  };
}
