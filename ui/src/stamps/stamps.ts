// The approval and date stamps: their table, the fitting of a text into a width, and the drawing of
// a stamp image on a canvas at four times its size in points.

export type StampKind = "box" | "date";

export interface StampDef {
  id: string;
  label: string;
  kind: StampKind;
  color: string;
  menuKey: string;
}

export const STAMPS: readonly StampDef[] = [
  { id: "approved", label: "承認", kind: "box", color: "#d32f2f", menuKey: "viewer.stampApproved" },
  { id: "confirmed", label: "確認済", kind: "box", color: "#d32f2f", menuKey: "viewer.stampConfirmed" },
  { id: "check", label: "要確認", kind: "box", color: "#e65100", menuKey: "viewer.stampCheck" },
  { id: "rejected", label: "差戻し", kind: "box", color: "#6a1b9a", menuKey: "viewer.stampRejected" },
  { id: "done", label: "施工済", kind: "box", color: "#1565c0", menuKey: "viewer.stampDone" },
  { id: "draft", label: "下書き", kind: "box", color: "#546e7a", menuKey: "viewer.stampDraft" },
  { id: "date", label: "日付印", kind: "date", color: "#d32f2f", menuKey: "viewer.stampDate" },
];

export const STAMP_SCALE = 4;
export const FONT_FAMILIES = '"Yu Gothic UI", "Noto Sans JP", Meiryo, sans-serif';
export const MIN_FIT_SIZE = 7;

export const BOX_SIZE_PT = { width: 72, height: 27 };
export const DATE_SIZE_PT = { width: 45, height: 45 };

export function fontOf(size: number, weight = 700): string {
  return `${weight} ${size}px ${FONT_FAMILIES}`;
}

// The largest whole size from `start` down to 7 at which `measure` finds the text no wider than
// `width`; 7 when nothing larger fits.
export function fitFontSize(measure: (font: string, text: string) => number, text: string, width: number, start: number, weight = 700): number {
  for (let size = Math.floor(start); size > MIN_FIT_SIZE; size--) {
    if (measure(fontOf(size, weight), text) <= width) return size;
  }
  return MIN_FIT_SIZE;
}

// Today's local date as the stamp shows it: 2026.03.03.
export function dateText(date: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}.${two(date.getMonth() + 1)}.${two(date.getDate())}`;
}

// The seal's two lines run at y 21 and 39, 9 from the centre of its circle (radius 28): half their
// chord is √(28² − 9²) = √703.
export const DATE_CHORD_HALF = Math.sqrt(703);

// The drawing surface the stamps need: a 2D context in points (scaled by the caller).
export interface StampContext {
  font: string;
  fillStyle: string | CanvasGradient | CanvasPattern;
  strokeStyle: string | CanvasGradient | CanvasPattern;
  lineWidth: number;
  textAlign: CanvasTextAlign;
  textBaseline: CanvasTextBaseline;
  measureText(text: string): { width: number };
  fillText(text: string, x: number, y: number): void;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, start: number, end: number): void;
  roundRect(x: number, y: number, w: number, h: number, r: number): void;
  stroke(): void;
  scale(x: number, y: number): void;
}

function measureWith(ctx: StampContext) {
  return (font: string, text: string) => {
    ctx.font = font;
    return ctx.measureText(text).width;
  };
}

function fittedText(ctx: StampContext, text: string, width: number, start: number, x: number, y: number, weight = 700): void {
  const size = fitFontSize(measureWith(ctx), text, width, start, weight);
  ctx.font = fontOf(size, weight);
  ctx.textAlign = "center";
  ctx.textBaseline = "middle";
  ctx.fillText(text, x, y);
}

// A box stamp on a 384 × 144 canvas (drawn in points on a context scaled by four).
export function drawBoxStamp(ctx: StampContext, stamp: StampDef): void {
  ctx.scale(STAMP_SCALE, STAMP_SCALE);
  ctx.strokeStyle = stamp.color;
  ctx.fillStyle = stamp.color;
  ctx.lineWidth = 2.2;
  ctx.beginPath();
  ctx.roundRect(1.5, 1.5, 93, 33, 5);
  ctx.stroke();
  fittedText(ctx, stamp.label, 82, 20, 48, 19);
}

// The date seal on a 240 × 240 canvas: "確認", the date and the user's name.
export function drawDateStamp(ctx: StampContext, stamp: StampDef, date: Date, userName: string): void {
  ctx.scale(STAMP_SCALE, STAMP_SCALE);
  ctx.strokeStyle = stamp.color;
  ctx.fillStyle = stamp.color;
  ctx.lineWidth = 1.8;
  ctx.beginPath();
  ctx.arc(30, 30, 28, 0, Math.PI * 2);
  ctx.stroke();
  for (const y of [21, 39]) {
    ctx.beginPath();
    ctx.moveTo(30 - DATE_CHORD_HALF, y);
    ctx.lineTo(30 + DATE_CHORD_HALF, y);
    ctx.stroke();
  }
  fittedText(ctx, "確認", 30, 11, 30, 13);
  fittedText(ctx, dateText(date), 2 * DATE_CHORD_HALF - 4, 10, 30, 30.5, 600);
  fittedText(ctx, userName, 34, 11, 30, 47);
}

export interface StampImage {
  dataUrl: string;
  width: number;
  height: number;
}

// Loads the served Japanese face before a canvas measures with it (else the fitting measures a
// fallback face). Weight 600 takes the nearest served weight.
export async function loadStampFonts(fonts: Pick<FontFaceSet, "load"> | undefined = typeof document !== "undefined" ? document.fonts : undefined): Promise<void> {
  if (!fonts) return;
  try {
    await Promise.all([fonts.load(fontOf(20, 700), "承認確認"), fonts.load(fontOf(10, 600), "2026.")]);
  } catch (failure) {
    console.error("stamp fonts not loaded", failure);
  }
}

// Draws a stamp as a PNG data URL with its size in points.
export async function stampImage(stamp: StampDef, userName: string, now = new Date()): Promise<StampImage> {
  await loadStampFonts();
  const size = stamp.kind === "date" ? DATE_SIZE_PT : BOX_SIZE_PT;
  const canvas = document.createElement("canvas");
  canvas.width = stamp.kind === "date" ? 240 : 384;
  canvas.height = stamp.kind === "date" ? 240 : 144;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no canvas");
  if (stamp.kind === "date") drawDateStamp(ctx, stamp, now, userName);
  else drawBoxStamp(ctx, stamp);
  return { dataUrl: canvas.toDataURL("image/png"), width: size.width, height: size.height };
}
