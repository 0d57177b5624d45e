// What the selection menus offer for an annotation: its kind as the menu sees it, the colour it
// shows and the patch a colour choice makes, and which controls apply.
import { PdfActionType, PdfAnnotationSubtype, type PdfLinkTarget } from "@embedpdf/models";
import { isOwnBubble } from "../annotations/extraData";
import { needsOwnLineDrawing, ownLineRect, type LineLike } from "../annotations/own/lines";
import { textHeight } from "../annotations/own/text";
import { BUBBLE_BORDER_WIDTHS, FONT_SIZES, highlightOpacity, NOTE_FONT_SIZES, OPACITIES, STROKE_WIDTHS, TEXT_BORDER_WIDTHS } from "../annotations/styles";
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

export interface LineRectChange {
  // The rectangle of the line with the change applied (none: the viewer's own rectangle stands).
  rect?: ReturnType<typeof ownLineRect>;
  // Set the rectangle once more after the change (the viewer recomputes it for width and endings).
  again: boolean;
}

// A line or polyline that the editor draws, not rotated, gets the rectangle of its points and
// endings with the change applied.
export function lineRectChange(object: LineLike & { rotation?: number }, patch: Record<string, unknown>): LineRectChange {
  const changed = { ...object, ...patch } as LineLike & { rotation?: number };
  if (!needsOwnLineDrawing(changed) || changed.rotation) return { again: false };
  const custom = patch.custom as Record<string, unknown> | undefined;
  const again = "strokeWidth" in patch || "lineEndings" in patch || (custom !== undefined && "tvArrow" in custom);
  return { rect: ownLineRect(changed), again };
}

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

// The height of one line of text at a size inside a box with a border (the text boxes' own rule).
export function oneLineHeight(size: number, border: number): number {
  return textHeight(1, size, border);
}

// ---- which controls a kind gets, and their choices ----

export type MenuControl =
  | "comment"
  | "author"
  | "link"
  | "colour"
  | "bubble"
  | "textAlign"
  | "lineEndings"
  | "textBox"
  | "width"
  | "dash"
  | "opacity"
  | "shapeFill"
  | "noteSize"
  | "arrange"
  | "delete";

// The controls of the menu for one annotation, top to bottom and left to right.
export function menuControls(a: MenuAnnotation & { author?: string }): MenuControl[] {
  const kind = menuKind(a);
  const controls: MenuControl[] = [];
  if (hasCommentField(a)) controls.push("comment");
  if (a.author) controls.push("author");
  if (kind === "link") controls.push("link");
  controls.push("colour");
  if (kind === "bubble") controls.push("bubble");
  if (kind === "textBox") controls.push("textAlign");
  if (kind === "line") controls.push("lineEndings");
  if (kind === "textBox") controls.push("textBox");
  if (isWidthKind(a)) controls.push("width");
  if (isDashKind(a)) controls.push("dash");
  // Lines and pen strokes; a shape's opacity sits with its fill, a highlighter keeps the opacity of its colour.
  if (kind === "line" || kind === "ink") controls.push("opacity");
  if (kind === "shape") controls.push("shapeFill");
  if (kind === "note") controls.push("noteSize");
  if (!isTextMarkup(a)) controls.push("arrange");
  controls.push("delete");
  return controls;
}

// The number choices of the menu: the palette's lists, the current value added by the select.
export const MENU_CHOICES = {
  widths: STROKE_WIDTHS,
  bubbleBorders: BUBBLE_BORDER_WIDTHS,
  textBorders: TEXT_BORDER_WIDTHS,
  fontSizes: FONT_SIZES,
  noteSizes: NOTE_FONT_SIZES,
  opacities: OPACITIES,
} as const;

// The width choices for an annotation: the stroke widths, 0 for shapes that may lose their outline.
export function menuWidths(a: MenuAnnotation): number[] {
  return allowsNoStroke(a) ? [0, ...STROKE_WIDTHS] : [...STROKE_WIDTHS];
}

// The height of the comment field of a note at the note text size: three lines and the padding.
export function noteFieldHeight(size: number): number {
  return Math.round(size * 1.375 * 3 + 12);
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
