// The style vocabulary of the annotation tools: colour and size lists, dash patterns, line endings,
// arrow sizes, the opacity a highlight colour gets, and the custom colours a person added.
import { PdfAnnotationBorderStyle, PdfAnnotationLineEnding } from "@embedpdf/models";
import { pageStorage, readJson, writeJson } from "./storage";

export const PALETTE_COLORS = ["#E44234", "#1565C0", "#2E7D32", "#FF8D00", "#FFCD45", "#6A1B9A", "#000000"] as const;
export const STROKE_WIDTHS = [1, 2, 3, 5, 8];
export const BUBBLE_BORDER_WIDTHS = [0.5, 1, 2, 3, 5];
export const TEXT_BORDER_WIDTHS = [0, 0.5, 1, 2, 3];
export const FONT_SIZES = [8, 10, 12, 14, 18, 24, 32];
export const NOTE_FONT_SIZES = [12, 14, 16, 18, 20, 24];
export const OPACITIES = [1, 0.75, 0.5, 0.25];

export const DEFAULT_CUSTOM_COLOR = "#E44234";
export const SELECTED_OUTLINE = "#1f6056";

// The values a select shows: the list, plus the current value when the list lacks it, sorted
// (descending for opacities, ascending for everything else).
export function selectValues(list: readonly number[], current: number | undefined, descending = false): number[] {
  const values = [...list];
  if (typeof current === "number" && Number.isFinite(current) && !values.includes(current)) values.push(current);
  return values.sort((a, b) => (descending ? b - a : a - b));
}

export type DashKey = "solid" | "dashed" | "dotted" | "dashDot";

export const DASH_STYLES: readonly { key: DashKey; label: string; pattern: readonly number[] }[] = [
  { key: "solid", label: "viewer.solid", pattern: [] },
  { key: "dashed", label: "viewer.dashed", pattern: [4, 2] },
  { key: "dotted", label: "viewer.dotted", pattern: [1, 1.5] },
  { key: "dashDot", label: "viewer.dashDot", pattern: [6, 2, 1, 2] },
];

const round2 = (v: number) => Math.round(v * 100) / 100;

export interface DashStyle {
  strokeStyle: PdfAnnotationBorderStyle;
  strokeDashArray: number[];
}

// The style for a dash key at a width: the key's pattern scaled by the width (at least 1).
export function dashPatch(key: string, width: number | undefined): DashStyle {
  const style = DASH_STYLES.find((d) => d.key === key);
  if (!style || style.key === "solid") return { strokeStyle: PdfAnnotationBorderStyle.SOLID, strokeDashArray: [] };
  const scale = Math.max(1, typeof width === "number" && Number.isFinite(width) ? width : 1);
  return { strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: style.pattern.map((v) => round2(v * scale)) };
}

export interface StrokeLike {
  strokeStyle?: unknown;
  strokeDashArray?: unknown;
  strokeWidth?: unknown;
}

// Reads a dash key back from a style.
export function dashKeyOf(style: StrokeLike): DashKey {
  if (style.strokeStyle !== PdfAnnotationBorderStyle.DASHED) return "solid";
  const array = Array.isArray(style.strokeDashArray) ? (style.strokeDashArray as number[]) : [];
  if (array.length === 4) return "dashDot";
  const width = typeof style.strokeWidth === "number" && Number.isFinite(style.strokeWidth) ? style.strokeWidth : 1;
  return typeof array[0] === "number" && array[0] <= 1.2 * Math.max(1, width) ? "dotted" : "dashed";
}

// Line endings in menu order.
export const LINE_ENDINGS: readonly { value: PdfAnnotationLineEnding; label: string }[] = [
  { value: PdfAnnotationLineEnding.None, label: "viewer.none" },
  { value: PdfAnnotationLineEnding.OpenArrow, label: "viewer.arrow" },
  { value: PdfAnnotationLineEnding.ClosedArrow, label: "viewer.filledArrow" },
  { value: PdfAnnotationLineEnding.Circle, label: "viewer.circle" },
  { value: PdfAnnotationLineEnding.Square, label: "viewer.rectangle" },
  { value: PdfAnnotationLineEnding.Diamond, label: "viewer.diamond" },
  { value: PdfAnnotationLineEnding.Butt, label: "viewer.verticalLine" },
  { value: PdfAnnotationLineEnding.Slash, label: "viewer.slash" },
];

export const ARROW_SIZES: readonly { value: number; label: string }[] = [
  { value: 0.5, label: "viewer.small" },
  { value: 0.75, label: "viewer.slightlySmall" },
  { value: 1, label: "viewer.standard" },
  { value: 1.5, label: "viewer.large" },
  { value: 2, label: "viewer.extraLarge" },
  { value: 3, label: "viewer.largest" },
];

function linear(v: number): number {
  const c = v / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

// The opacity that keeps a highlight of this colour readable: darker colours get lighter.
export function highlightOpacity(color: string): number {
  const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color.trim());
  if (!m) return 1;
  const [r, g, b] = m.slice(1).map((h) => linear(parseInt(h, 16)));
  const luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return round2(Math.min(1, 0.25 + 1.2 * luminance));
}

// Custom colours: at most four, newest first, "#" and six upper-case hex digits.
export const CUSTOM_COLORS_KEY = "tavlendo.customColors";
export const MAX_CUSTOM_COLORS = 4;

const HEX = /^#[0-9A-F]{6}$/;

export function normalizeColor(color: string): string | null {
  const upper = color.trim().toUpperCase();
  const withHash = upper.startsWith("#") ? upper : `#${upper}`;
  return HEX.test(withHash) ? withHash : null;
}

export function readCustomColors(storage: Storage | null = pageStorage()): string[] {
  const value = readJson(storage, CUSTOM_COLORS_KEY);
  if (!Array.isArray(value)) return [];
  return value.filter((c): c is string => typeof c === "string" && HEX.test(c)).slice(0, MAX_CUSTOM_COLORS);
}

// Puts a colour at the front (removing a copy, keeping four) and stores the list.
export function addCustomColor(color: string, storage: Storage | null = pageStorage()): string[] {
  const normal = normalizeColor(color);
  const current = readCustomColors(storage);
  if (!normal) return current;
  const next = [normal, ...current.filter((c) => c !== normal)].slice(0, MAX_CUSTOM_COLORS);
  writeJson(storage, CUSTOM_COLORS_KEY, next);
  return next;
}

export function removeCustomColor(color: string, storage: Storage | null = pageStorage()): string[] {
  const next = readCustomColors(storage).filter((c) => c !== color);
  writeJson(storage, CUSTOM_COLORS_KEY, next);
  return next;
}

export const NOTE_FONT_SIZE_KEY = "tavlendo.noteFontSize";
export const DEFAULT_NOTE_FONT_SIZE = 12;

export function readNoteFontSize(storage: Storage | null = pageStorage()): number {
  try {
    const raw = storage?.getItem(NOTE_FONT_SIZE_KEY);
    const value = raw === null || raw === undefined || raw.trim() === "" ? NaN : Number(raw);
    return Number.isFinite(value) ? value : DEFAULT_NOTE_FONT_SIZE;
  } catch {
    return DEFAULT_NOTE_FONT_SIZE;
  }
}

// Stores the note text size (a display setting of this window's page); write failures are ignored.
export function writeNoteFontSize(size: number, storage: Storage | null = pageStorage()): void {
  try {
    storage?.setItem(NOTE_FONT_SIZE_KEY, String(size));
  } catch {
    // Storage full or unavailable: the size still applies until the page reloads.
  }
}
