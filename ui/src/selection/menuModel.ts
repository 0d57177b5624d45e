// What the selection menus offer for an annotation: its kind as the menu sees it, the colour it
// shows and the patch a colour choice makes, and which controls apply.
import { PdfActionType, PdfAnnotationSubtype, type PdfLinkTarget } from "@embedpdf/models";
import { isOwnBubble } from "../annotations/extraData";
import { highlightOpacity } from "../annotations/styles";
import { pick } from "../annotations/toolDefaults";

export { highlightOpacity };

const S = PdfAnnotationSubtype;

export interface MenuAnnotation {
  type: number;
  intent?: string;
  color?: string;
  strokeColor?: string;
  fontColor?: string;
  interiorColor?: string;
  opacity?: number;
  strokeWidth?: number;
  strokeDashArray?: number[];
  cloudyBorderIntensity?: number;
  custom?: unknown;
  contents?: string;
  author?: string;
}

export type MenuKind = "bubble" | "link" | "textBox" | "shape" | "line" | "highlight" | "note" | "markup" | "ink" | "other";

export function menuKind(a: MenuAnnotation): MenuKind {
  if (isOwnBubble(a)) return "bubble";
  if (a.type === S.LINK) return "link";
  if (a.type === S.FREETEXT) return "textBox";
  if (a.type === S.SQUARE || a.type === S.CIRCLE || a.type === S.POLYGON) return "shape";
  if (a.type === S.LINE || a.type === S.POLYLINE) return "line";
  if (a.type === S.HIGHLIGHT || (a.type === S.INK && a.intent === "InkHighlight")) return "highlight";
  if (a.type === S.TEXT) return "note";
  if (a.type === S.UNDERLINE || a.type === S.STRIKEOUT || a.type === S.SQUIGGLY) return "markup";
  if (a.type === S.INK) return "ink";
  return "other";
}

export function isTextMarkup(a: MenuAnnotation): boolean {
  return a.type === S.HIGHLIGHT || a.type === S.UNDERLINE || a.type === S.STRIKEOUT || a.type === S.SQUIGGLY;
}

export function isWidthKind(a: MenuAnnotation): boolean {
  return [S.SQUARE, S.CIRCLE, S.POLYGON, S.LINE, S.POLYLINE, S.INK].includes(a.type);
}

const hasCloud = (a: MenuAnnotation) => (a.cloudyBorderIntensity ?? 0) > 0;

export function isDashKind(a: MenuAnnotation): boolean {
  return [S.SQUARE, S.CIRCLE, S.POLYGON, S.LINE, S.POLYLINE].includes(a.type) && !hasCloud(a);
}

// Shapes without a cloudy border may lose their outline (width 0).
export function allowsNoStroke(a: MenuAnnotation): boolean {
  return menuKind(a) === "shape" && !hasCloud(a);
}

export function hasCommentField(a: MenuAnnotation): boolean {
  const kind = menuKind(a);
  return kind !== "textBox" && kind !== "bubble" && kind !== "link";
}

export function hasOpacity(a: MenuAnnotation): boolean {
  const kind = menuKind(a);
  return kind === "line" || kind === "ink" || kind === "shape";
}

// The colour the menu marks as current.
export function currentColour(a: MenuAnnotation): string | undefined {
  if (menuKind(a) === "textBox") return a.fontColor;
  return a.strokeColor ?? a.color;
}

// The patch a colour choice makes for the annotation's kind.
export function colourPatch(a: MenuAnnotation, colour: string): Record<string, unknown> {
  switch (menuKind(a)) {
    case "textBox":
      return { fontColor: colour };
    case "bubble": {
      const patch: Record<string, unknown> = { strokeColor: colour };
      if (a.fontColor && a.strokeColor && a.fontColor.toLowerCase() === a.strokeColor.toLowerCase()) patch.fontColor = colour.toLowerCase();
      return patch;
    }
    case "shape":
      return { strokeColor: colour };
    case "highlight":
      return { strokeColor: colour, color: colour, opacity: highlightOpacity(colour) };
    default:
      return { strokeColor: colour, color: colour };
  }
}

// The properties of a change that a tool keeps as its default style (none: an empty object).
export function storablePart(patch: Record<string, unknown>): Record<string, unknown> {
  return pick(patch) ?? {};
}

// Where the menu goes: below its anchor, moved left to stay inside the canvas (and 16 px before the
// window's right edge), never further left than 8 px inside the canvas; above when it does not fit
// below but does above. Positions are in window px.
export function menuPosition(
  anchor: { left: number; bottom: number },
  menu: { width: number; height: number },
  canvas: { left: number; right: number; top: number; bottom: number },
  windowWidth: number,
  gap = 8,
): { left: number; top: number } {
  let left = anchor.left;
  const limit = Math.min(canvas.right, windowWidth - 16);
  if (left + menu.width > limit) left = limit - menu.width - 8;
  left = Math.max(left, canvas.left + 8);
  let top = anchor.bottom + gap;
  const above = top - (menu.height + 44);
  if (top + menu.height > canvas.bottom - 4 && above >= canvas.top + 4) top = above;
  return { left, top };
}

// ---- line endings and text boxes ----

export interface LineEndingsLike {
  start?: number;
  end?: number;
}

// A new ending for one end keeps the other (a missing one counts as none); a line without a fill
// colour takes its stroke colour as fill so that closed heads show.
export function endingPatch(a: MenuAnnotation & { lineEndings?: LineEndingsLike }, which: "start" | "end", ending: number): Record<string, unknown> {
  const current = { start: a.lineEndings?.start ?? 0, end: a.lineEndings?.end ?? 0 };
  const patch: Record<string, unknown> = { lineEndings: { ...current, [which]: ending } };
  const fill = a.interiorColor ?? a.color;
  if (!fill || fill === "transparent") patch.color = a.strokeColor ?? "#000000";
  return patch;
}

export const TEXT_SIZES = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48];

export function sizeChoices(current: number): number[] {
  return [...new Set([...TEXT_SIZES, current])].sort((x, y) => x - y);
}

// The height of one line of text at a size inside a box with a border: the line, the border on
// both sides and 2 pt of padding each side.
export function oneLineHeight(size: number, border: number): number {
  return size * 1.2 + 2 * border + 4;
}

// ---- links ----

export type LinkTargetView = { kind: "web"; uri: string } | { kind: "page"; page: number } | null;

// What a link points at, as the menu shows it: a web address, or a page (numbered from 1).
export function linkTargetOf(target: PdfLinkTarget | undefined): LinkTargetView {
  if (!target) return null;
  if (target.type === "destination") return { kind: "page", page: target.destination.pageIndex + 1 };
  const action = target.action;
  if (action.type === PdfActionType.URI) return { kind: "web", uri: action.uri };
  if (action.type === PdfActionType.Goto) return { kind: "page", page: action.destination.pageIndex + 1 };
  return null;
}
