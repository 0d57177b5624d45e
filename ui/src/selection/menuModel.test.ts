import { PdfActionType, PdfAnnotationSubtype as S } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { allowsNoStroke, colourPatch, endingPatch, linkTargetOf, sizeChoices, currentColour, hasCommentField, highlightOpacity, menuKind, menuPosition, storablePart } from "./menuModel";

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

  test("text sizes offer the current one", () => {
    expect(sizeChoices(13)).toContain(13);
    expect(sizeChoices(12).filter((n) => n === 12)).toHaveLength(1);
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
