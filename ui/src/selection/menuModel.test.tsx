import { PdfActionType, PdfAnnotationBorderStyle, PdfAnnotationSubtype as S } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { PALETTE_COLORS } from "../annotations/styles";
import * as palette from "../annotations/styles";
import { render } from "@testing-library/react";
import { ColorControl } from "../annotations/controls";
import { ownLineRect } from "../annotations/own/lines";
import {
  allowsNoStroke,
  colourPatch,
  currentColour,
  endingPatch,
  hasCommentField,
  highlightOpacity,
  lineRectChange,
  linkTargetOf,
  MENU_CHOICES,
  menuControls,
  menuKind,
  menuPosition,
  menuWidths,
  noteFieldHeight,
  oneLineHeight,
  storablePart,
} from "./menuModel";

describe("selection menu model", () => {
  test.each([
    ["an own bubble", { type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "oval" } }, "bubble", false],
    ["a text box", { type: S.FREETEXT }, "textBox", false],
    ["a link", { type: S.LINK }, "link", false],
    ["a rectangle", { type: S.SQUARE }, "shape", true],
    ["a polyline", { type: S.POLYLINE }, "line", true],
    ["a highlighter stroke", { type: S.INK, intent: "InkHighlight" }, "highlight", true],
    ["a pen stroke", { type: S.INK }, "ink", true],
    ["a note", { type: S.TEXT }, "note", true],
    ["an underline", { type: S.UNDERLINE }, "markup", true],
  ])("%s", (_, a, kind, comment) => {
    expect(menuKind(a)).toBe(kind);
    expect(hasCommentField(a)).toBe(comment);
  });

  test("only shapes without a cloudy border may lose their outline", () => {
    expect(allowsNoStroke({ type: S.SQUARE })).toBe(true);
    expect(allowsNoStroke({ type: S.SQUARE, cloudyBorderIntensity: 1.5 })).toBe(false);
    expect(allowsNoStroke({ type: S.LINE })).toBe(false);
  });

  test.each([
    ["a text box sets its font colour", { type: S.FREETEXT, fontColor: "#000000" }, { fontColor: "#E44234" }],
    ["a bubble's text follows its outline", { type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "rect" }, strokeColor: "#112233", fontColor: "#112233" }, { strokeColor: "#E44234", fontColor: "#e44234" }],
    ["a bubble with its own text colour keeps it", { type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "rect" }, strokeColor: "#112233", fontColor: "#000000" }, { strokeColor: "#E44234" }],
    ["a shape sets its outline", { type: S.SQUARE }, { strokeColor: "#E44234" }],
    ["an arrow sets both colours", { type: S.LINE }, { strokeColor: "#E44234", color: "#E44234" }],
    ["a highlight takes the opacity of its colour", { type: S.HIGHLIGHT }, { strokeColor: "#E44234", color: "#E44234", opacity: highlightOpacity("#E44234") }],
  ])("colour: %s", (_, a, patch) => {
    expect(colourPatch(a, "#E44234")).toEqual(patch);
  });

  test("the current colour", () => {
    expect(currentColour({ type: S.FREETEXT, fontColor: "#111111", strokeColor: "#222222" })).toBe("#111111");
    expect(currentColour({ type: S.LINE, strokeColor: "#222222", color: "#333333" })).toBe("#222222");
    expect(currentColour({ type: S.HIGHLIGHT, color: "#333333" })).toBe("#333333");
  });

  test("highlight opacity by brightness", () => {
    expect(highlightOpacity("#000000")).toBe(0.25);
    expect(highlightOpacity("ffffff")).toBe(1);
    expect(highlightOpacity("#FFCD45")).toBe(1);
    expect(highlightOpacity("red")).toBe(1);
  });

  test("only the storable style of a change feeds the tool", () => {
    expect(storablePart({ strokeColor: "#000000", rect: {}, contents: "x", custom: { tvNoStroke: true, tvMeasure: {} } })).toEqual({
      strokeColor: "#000000",
      custom: { tvNoStroke: true },
    });
  });

  const canvas = { left: 100, right: 700, top: 50, bottom: 850 };
  test.each([
    ["below the selection", { left: 200, bottom: 300 }, { left: 200, top: 308 }],
    ["moved left at the canvas's right edge", { left: 600, bottom: 300 }, { left: 700 - 300 - 8, top: 308 }],
    ["never further left than 8 px inside the canvas", { left: 50, bottom: 300 }, { left: 108, top: 308 }],
    ["above when it does not fit below", { left: 200, bottom: 800 }, { left: 200, top: 808 - 144 }],
  ])("menu placement: %s", (_, anchor, expected) => {
    expect(menuPosition(anchor, { width: 300, height: 100 }, canvas, 1920)).toEqual(expected);
  });

  test("the window's right edge counts with 16 px", () => {
    expect(menuPosition({ left: 900, bottom: 100 }, { width: 300, height: 100 }, { left: 0, right: 2000, top: 0, bottom: 900 }, 1000).left).toBe(1000 - 16 - 300 - 8);
  });

  test.each([
    ["a new end keeps the start", { type: S.LINE, strokeColor: "#112233", color: "#445566", lineEndings: { start: 2, end: 0 } }, "end", 5, { lineEndings: { start: 2, end: 5 } }],
    ["missing ends count as none; no fill takes the stroke colour", { type: S.LINE, strokeColor: "#112233" }, "start", 4, { lineEndings: { start: 4, end: 0 }, color: "#112233" }],
    ["no stroke colour either gives black", { type: S.LINE, color: "transparent" }, "end", 5, { lineEndings: { start: 0, end: 5 }, color: "#000000" }],
  ])("line endings: %s", (_, a, which, ending, patch) => {
    expect(endingPatch(a, which as "start" | "end", ending)).toEqual(patch);
  });

  test("text sizes offer the palette's sizes and the current one", () => {
    expect(palette.selectValues(MENU_CHOICES.fontSizes, 13)).toEqual([8, 10, 12, 13, 14, 18, 24, 32]);
    expect(palette.selectValues(MENU_CHOICES.fontSizes, 12).filter((n) => n === 12)).toHaveLength(1);
  });

  const bubble = { type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "oval" } };
  const common = ["colour", "arrange", "delete"];
  test.each([
    ["a bubble", bubble, ["colour", "bubble", "arrange", "delete"]],
    ["a link", { type: S.LINK }, ["link", ...common]],
    ["a text box", { type: S.FREETEXT }, ["colour", "textAlign", "textBox", "arrange", "delete"]],
    ["a rectangle", { type: S.SQUARE }, ["comment", "colour", "width", "dash", "shapeFill", "arrange", "delete"]],
    ["a cloud", { type: S.SQUARE, cloudyBorderIntensity: 1.5 }, ["comment", "colour", "width", "shapeFill", "arrange", "delete"]],
    ["an ellipse", { type: S.CIRCLE }, ["comment", "colour", "width", "dash", "shapeFill", "arrange", "delete"]],
    ["a polygon", { type: S.POLYGON }, ["comment", "colour", "width", "dash", "shapeFill", "arrange", "delete"]],
    ["a line", { type: S.LINE }, ["comment", "colour", "lineEndings", "width", "dash", "opacity", "arrange", "delete"]],
    ["a polyline", { type: S.POLYLINE }, ["comment", "colour", "lineEndings", "width", "dash", "opacity", "arrange", "delete"]],
    ["a pen stroke", { type: S.INK }, ["comment", "colour", "width", "opacity", "arrange", "delete"]],
    ["a highlighter stroke", { type: S.INK, intent: "InkHighlight" }, ["comment", "colour", "width", "arrange", "delete"]],
    ["a note by someone", { type: S.TEXT, author: "A" }, ["comment", "author", "colour", "noteSize", "arrange", "delete"]],
    ["a highlight", { type: S.HIGHLIGHT }, ["comment", "colour", "delete"]],
    ["an underline", { type: S.UNDERLINE }, ["comment", "colour", "delete"]],
  ])("controls of %s", (_, a, controls) => {
    expect(menuControls(a)).toEqual(controls);
  });

  test("the shared choices are the palette's lists", () => {
    expect(MENU_CHOICES).toEqual({
      widths: palette.STROKE_WIDTHS,
      bubbleBorders: palette.BUBBLE_BORDER_WIDTHS,
      textBorders: palette.TEXT_BORDER_WIDTHS,
      fontSizes: palette.FONT_SIZES,
      noteSizes: palette.NOTE_FONT_SIZES,
      opacities: palette.OPACITIES,
    });
    expect(MENU_CHOICES.textBorders).toContain(0.5);
    expect(menuWidths({ type: S.SQUARE })).toEqual([0, ...palette.STROKE_WIDTHS]);
    expect(menuWidths({ type: S.SQUARE, cloudyBorderIntensity: 1 })).toEqual(palette.STROKE_WIDTHS);
    expect(menuWidths({ type: S.LINE })).toEqual(palette.STROKE_WIDTHS);
  });

  test("the colour row is the palette's: its colours, the custom colours and +", () => {
    localStorage.setItem("tavlendo.customColors", JSON.stringify(["#12AB34"]));
    const view = render(<ColorControl current="#1565C0" onPick={() => undefined} testId="row" />);
    const colours = [...view.getByTestId("row").querySelectorAll("[data-color]")].map((e) => e.getAttribute("data-color"));
    expect(colours).toEqual([...PALETTE_COLORS, "#12AB34"]);
    expect(view.getByTestId("custom-color")).toBeTruthy();
    localStorage.removeItem("tavlendo.customColors");
  });

  test.each([
    // size, border, height: ceil to one decimal of (size × 1.18 + 2 + 2 × border)
    [12, 0, 16.2],
    [12, 0.5, 17.2],
    [24, 2, 34.4],
  ])("one line at %s pt with border %s is %s high", (size, border, height) => {
    expect(oneLineHeight(size, border)).toBe(height);
  });

  test.each([
    [12, 62],
    [24, 111],
  ])("the note field at %s px is %s px high", (size, height) => {
    expect(noteFieldHeight(size)).toBe(height);
  });

  const line = { type: S.LINE, linePoints: { start: { x: 100, y: 100 }, end: { x: 200, y: 100 } }, strokeWidth: 2, lineEndings: { start: 0, end: 1 }, custom: { tvArrow: 1 } };
  test.each([
    ["a larger arrow makes the line the editor's: the rectangle holds the head, set again", line, { custom: { tvArrow: 2 } }, true, true],
    ["a wider own line: set again", { ...line, custom: { tvArrow: 1.5 } }, { strokeWidth: 3 }, true, true],
    ["a colour change of an own line keeps the rectangle once", { ...line, custom: { tvArrow: 1.5 } }, { strokeColor: "#000000" }, true, false],
    ["a line the viewer draws keeps its rectangle", line, { strokeColor: "#000000" }, false, false],
    [
      "a dashed polyline with a new end ending becomes the editor's",
      { type: S.POLYLINE, vertices: [{ x: 10, y: 10 }, { x: 60, y: 40 }, { x: 120, y: 10 }], strokeWidth: 2, strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [8, 4], custom: { tvArrow: 1 } },
      { lineEndings: { start: 0, end: 2 } },
      true,
      true,
    ],
    ["a rotated line keeps its rectangle", { ...line, rotation: 90 }, { custom: { tvArrow: 2 } }, false, false],
  ])("line rectangle: %s", (_, object, patch, hasRect, again) => {
    const change = lineRectChange(object as never, patch);
    expect(change.rect !== undefined).toBe(hasRect);
    expect(change.again).toBe(again);
    if (change.rect) {
      expect(change.rect).toEqual(ownLineRect({ ...object, ...patch } as never));
      // The rectangle holds the arrow head, well above and below the horizontal line.
      expect(change.rect.size.height).toBeGreaterThan(((patch as { strokeWidth?: number }).strokeWidth ?? 2) + 12);
    }
  });

  const destination = (pageIndex: number) => ({ pageIndex, view: [], zoom: { mode: 0 } }) as never;
  test.each([
    ["a web address", { type: "action", action: { type: PdfActionType.URI, uri: "https://example.com/" } }, { kind: "web", uri: "https://example.com/" }],
    ["a destination", { type: "destination", destination: destination(2) }, { kind: "page", page: 3 }],
    ["a go-to action", { type: "action", action: { type: PdfActionType.Goto, destination: destination(0) } }, { kind: "page", page: 1 }],
    ["a file to launch is not shown", { type: "action", action: { type: PdfActionType.LaunchAppOrOpenFile, path: "/bin/sh" } }, null],
    ["no target", undefined, null],
  ])("link target: %s", (_, target, expected) => {
    expect(linkTargetOf(target as never)).toEqual(expected);
  });
});
