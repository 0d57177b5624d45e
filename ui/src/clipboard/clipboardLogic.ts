// The rules of the annotation clipboard that need no viewer: the marker that tells our own copies
// on the system clipboard from other programs' data, where pasted copies go, and how a pasted
// image is kept or re-encoded and sized.
import type { Rect as Box } from "@embedpdf/models";

export const CLIPBOARD_TYPE = "application/x-tavlendo-annotations";
export const MARKER_FALLBACK_MS = 500;
export const PASTE_STEP = 12;

// ---- the marker ----

export interface ClipboardDataLike {
  types: readonly string[];
  getData(type: string): string;
  setData?(type: string, value: string): void;
}

export type Ownership = true | false | "undecided";

export interface MarkerDeps {
  newToken: () => string;
  markerText: (count: number) => string;
  writeText: (text: string) => Promise<void>;
  setTimeout: (fn: () => void, ms: number) => unknown;
}

// One per window: the token of the last copy, whether its marker still waits to be written, and
// the marker text last written to the system clipboard.
export class ClipboardMarker {
  token = "";
  pending = false;
  count = 0;
  remembered: string | null = null;

  constructor(private readonly deps: MarkerDeps) {}

  // A copy of `count` annotations is starting: a new token; the next system copy event carries it,
  // else after 500 ms the marker text is written as plain text.
  prepare(count: number): void {
    this.token = this.deps.newToken();
    this.pending = true;
    this.count = count;
    this.remembered = null;
    const token = this.token;
    this.deps.setTimeout(() => {
      if (this.token !== token || this.count === 0) return;
      const text = this.deps.markerText(this.count);
      this.deps.writeText(text).then(
        () => {
          if (this.token === token) this.remembered = text;
        },
        (failure) => console.error("clipboard marker not written", failure),
      );
      this.count = 0;
    }, MARKER_FALLBACK_MS);
  }

  // The system copy event: answers whether it carried our marker (the default copy is then prevented).
  onCopyEvent(data: ClipboardDataLike | null): boolean {
    if (this.count === 0 || !data?.setData) return false;
    const text = this.deps.markerText(this.count);
    data.setData(CLIPBOARD_TYPE, this.token);
    data.setData("text/plain", text);
    this.remembered = text;
    this.count = 0;
    this.pending = false;
    return true;
  }
}

// Whether the clipboard data of a paste holds our copied annotations.
export function isOwnClipboard(marker: Pick<ClipboardMarker, "token" | "pending" | "remembered">, hasItems: boolean, data: ClipboardDataLike | null): Ownership {
  if (!hasItems) return false;
  const types = data?.types ?? [];
  if (types.includes(CLIPBOARD_TYPE)) return data!.getData(CLIPBOARD_TYPE) === marker.token;
  const text = types.includes("text/plain") ? data!.getData("text/plain") : "";
  if (marker.remembered !== null && text === marker.remembered) return true;
  return marker.pending ? "undecided" : false;
}

// ---- placing copies ----

export interface PasteOffset {
  offset: number;
  counter: number;
}

// 12 pt per paste onto the page the copies came from (in the same document); else the place they had.
export function pasteOffset(counter: number, sameDocument: boolean, allOnTargetPage: boolean): PasteOffset {
  if (sameDocument && allOnTargetPage) return { offset: PASTE_STEP * (counter + 1), counter: counter + 1 };
  return { offset: 0, counter };
}

// The offset reduced so the rectangle stays on the page: the right and bottom edges first, then the
// left and top.
export function clampOffset(rect: Box, dx: number, dy: number, page: { width: number; height: number }): { dx: number; dy: number } {
  let x = dx;
  let y = dy;
  if (rect.origin.x + rect.size.width + x > page.width) x = page.width - rect.origin.x - rect.size.width;
  if (rect.origin.y + rect.size.height + y > page.height) y = page.height - rect.origin.y - rect.size.height;
  if (rect.origin.x + x < 0) x = -rect.origin.x;
  if (rect.origin.y + y < 0) y = -rect.origin.y;
  return { dx: x, dy: y };
}

type Point = { x: number; y: number };

const movePoint = (p: Point, dx: number, dy: number): Point => ({ ...p, x: p.x + dx, y: p.y + dy });
const moveRect = (r: Box, dx: number, dy: number): Box => ({ origin: movePoint(r.origin, dx, dy), size: { ...r.size } });

// A copy of an annotation object moved by (dx, dy): its rectangles, text segments, vertices, callout
// line, line end points and ink strokes.
export function movedObject<T extends object>(object: T, dx: number, dy: number): T {
  const o = object as Record<string, unknown>;
  const out: Record<string, unknown> = { ...o };
  if (o.rect) out.rect = moveRect(o.rect as Box, dx, dy);
  if (o.unrotatedRect) out.unrotatedRect = moveRect(o.unrotatedRect as Box, dx, dy);
  if (Array.isArray(o.segmentRects)) out.segmentRects = (o.segmentRects as Box[]).map((r) => moveRect(r, dx, dy));
  if (Array.isArray(o.vertices)) out.vertices = (o.vertices as Point[]).map((p) => movePoint(p, dx, dy));
  if (Array.isArray(o.calloutLine)) out.calloutLine = (o.calloutLine as Point[]).map((p) => movePoint(p, dx, dy));
  if (o.linePoints && typeof o.linePoints === "object") {
    const lp = o.linePoints as { start: Point; end: Point };
    out.linePoints = { start: movePoint(lp.start, dx, dy), end: movePoint(lp.end, dx, dy) };
  }
  if (Array.isArray(o.inkList)) {
    out.inkList = (o.inkList as { points: Point[] }[]).map((stroke) => ({ ...stroke, points: stroke.points.map((p) => movePoint(p, dx, dy)) }));
  }
  return out as T;
}

export interface CopyPlacement {
  pageIndex: number;
  offset: number;
  page: { width: number; height: number };
  now: Date;
  newId: () => string;
}

// The copies as they go into the document: new ids, the target page, dated now, no reply link,
// moved by the offset as far as each stays on the page.
export function placeCopies<T extends { rect: Box; pageIndex: number }>(objects: readonly T[], p: CopyPlacement): T[] {
  return objects.map((object) => {
    const { dx, dy } = clampOffset(object.rect, p.offset, p.offset, p.page);
    const moved: Record<string, unknown> = { ...movedObject(object, dx, dy) };
    moved.id = p.newId();
    moved.pageIndex = p.pageIndex;
    moved.created = p.now;
    moved.modified = p.now;
    delete moved.inReplyToId;
    delete moved.replyType;
    return moved as unknown as T;
  });
}

// ---- images ----

export const MAX_IMAGE_SIDE = 4000;
export const KEEP_PNG_BYTES = 1_572_864;
export const SNAPSHOT_PX_PER_PT = 96 / 72;
export const DIAGRAM_PX_PER_PT = 200 / 72;

export interface ImageFacts {
  width: number;
  height: number;
  mimeType: string;
  bytes: number;
}

// A PNG of at most 4000 px and 1.5 MiB goes in as it is.
export function keepsBytes(image: ImageFacts): boolean {
  return Math.max(image.width, image.height) <= MAX_IMAGE_SIDE && image.mimeType === "image/png" && image.bytes <= KEEP_PNG_BYTES;
}

// Every other image is drawn again, at most 4000 px on its longer side: JPEG when it is opaque and
// came as JPEG or was large, else PNG.
export function reencodeType(image: ImageFacts, opaque: boolean): "image/jpeg" | "image/png" {
  return opaque && (image.mimeType === "image/jpeg" || image.bytes > KEEP_PNG_BYTES) ? "image/jpeg" : "image/png";
}

export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_IMAGE_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

// Opaque when every 7th pixel is fully opaque.
export function isOpaque(rgba: Uint8ClampedArray): boolean {
  for (let i = 3; i < rgba.length; i += 28) if (rgba[i] !== 255) return false;
  return true;
}

export interface LastSnapshot {
  width: number;
  height: number;
  pxPerPt: number;
}

// The rectangle of a placed image: its size in points (the given pixels per point, else the last
// snapshot's when the image has its pixel size, else 96/72), scaled down into 80 % of the page,
// at least 4 × 4, centred on the point and kept on the page.
export function imageRect(
  image: { width: number; height: number },
  point: Point,
  page: { width: number; height: number },
  pxPerPt: number | undefined,
  last: LastSnapshot | null,
): Box {
  const ratio = pxPerPt ?? (last && last.width === image.width && last.height === image.height ? last.pxPerPt : SNAPSHOT_PX_PER_PT);
  let w = image.width / ratio;
  let h = image.height / ratio;
  const fit = Math.min(1, (0.8 * page.width) / w, (0.8 * page.height) / h);
  w = Math.max(4, w * fit);
  h = Math.max(4, h * fit);
  const x = Math.min(Math.max(0, point.x - w / 2), Math.max(0, page.width - w));
  const y = Math.min(Math.max(0, point.y - h / 2), Math.max(0, page.height - h));
  return { origin: { x, y }, size: { width: w, height: h } };
}

// The snapshot's render scale: 300 dpi, at most 4000 px on the longer side.
export function snapshotScale(width: number, height: number): number {
  return Math.min(300 / 72, MAX_IMAGE_SIDE / Math.max(width, height));
}

// The drop point of a paste: the centre of the visible part of the page when it is visible and not
// rotated, else the page's centre. `visible` is in page points.
export function dropPoint(page: { width: number; height: number }, visible: Box | null, rotated: boolean): Point {
  if (visible && !rotated && visible.size.width > 0 && visible.size.height > 0) {
    return { x: visible.origin.x + visible.size.width / 2, y: visible.origin.y + visible.size.height / 2 };
  }
  return { x: page.width / 2, y: page.height / 2 };
}

// What placing an image needs of the page: its pixel size and type, and a drawing of it at a size
// that reads its pixels and encodes them.
export interface ImageCodec {
  decode(image: Blob): Promise<{ width: number; height: number }>;
  redraw(image: Blob, width: number, height: number): Promise<{ rgba: Uint8ClampedArray; encode(type: string, quality?: number): Promise<Blob> }>;
}

export interface PreparedImage {
  data: Blob;
  mimeType: string;
  width: number;
  height: number;
}

export class ImageError extends Error {
  constructor(readonly key: "viewer.imageDrawFailed" | "viewer.imageConvertFailed", detail: string) {
    super(detail);
  }
}

// The bytes that go into the stamp: the image itself when it may be kept, else a new drawing.
export async function prepareImage(image: Blob, codec: ImageCodec): Promise<PreparedImage> {
  let size: { width: number; height: number };
  try {
    size = await codec.decode(image);
  } catch (failure) {
    throw new ImageError("viewer.imageDrawFailed", failure instanceof Error ? failure.message : String(failure));
  }
  const facts: ImageFacts = { ...size, mimeType: image.type, bytes: image.size };
  if (keepsBytes(facts)) return { data: image, mimeType: "image/png", ...size };
  const target = scaledSize(size.width, size.height);
  let drawn: Awaited<ReturnType<ImageCodec["redraw"]>>;
  try {
    drawn = await codec.redraw(image, target.width, target.height);
  } catch (failure) {
    throw new ImageError("viewer.imageDrawFailed", failure instanceof Error ? failure.message : String(failure));
  }
  const type = reencodeType(facts, isOpaque(drawn.rgba));
  try {
    const data = await drawn.encode(type, type === "image/jpeg" ? 0.9 : undefined);
    if (data.size === 0) throw new Error("empty image");
    return { data, mimeType: type, ...target };
  } catch (failure) {
    throw new ImageError("viewer.imageConvertFailed", failure instanceof Error ? failure.message : String(failure));
  }
}
