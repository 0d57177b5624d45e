import { PdfAnnotationBorderStyle, PdfAnnotationLineEnding } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { ANNOTATION_ENTRIES, findEntry } from "./palette";
import { arrowPatch, colorPatch, currentColor, endingPatch, widthPatch } from "./styleRules";

const entry = (id: string) => findEntry(id, ANNOTATION_ENTRIES)!;

describe("a colour from the settings row", () => {
  test.each([
    ["highlight", {}, "#000000", { color: "#000000", strokeColor: "#000000", opacity: 0.25 }],
    ["underline", {}, "#1565C0", { color: "#1565C0", strokeColor: "#1565C0" }],
    ["freeText", {}, "#1565C0", { fontColor: "#1565C0" }],
    ["ink", {}, "#2E7D32", { strokeColor: "#2E7D32", color: "#2E7D32" }],
    ["inkHighlighter", {}, "#000000", { strokeColor: "#000000", color: "#000000", opacity: 0.25 }],
    ["lineArrow", {}, "#2E7D32", { strokeColor: "#2E7D32", color: "#2E7D32" }],
    ["square", { color: "#FFFFFF" }, "#2E7D32", { strokeColor: "#2E7D32" }],
  ])("%s %o + %s", (id, defaults, color, patch) => {
    expect(colorPatch(entry(id), id, defaults, color)).toEqual(patch);
  });

  test("a bubble's text colour follows its border colour when they were the same", () => {
    const bubble = { ...entry("freeText"), role: "bubble" as const };
    expect(colorPatch(bubble, "bubble", { fontColor: "#e44234", strokeColor: "#E44234" }, "#1565C0")).toEqual({ strokeColor: "#1565C0", fontColor: "#1565c0" });
    expect(colorPatch(bubble, "bubble", { fontColor: "#000000", strokeColor: "#E44234" }, "#1565C0")).toEqual({ strokeColor: "#1565C0" });
  });

  test("the current colour by role, upper-cased", () => {
    expect(currentColor(entry("freeText"), { fontColor: "#e44234", strokeColor: "#000000" })).toBe("#E44234");
    expect(currentColor(entry("highlight"), { color: "#ffcd45" })).toBe("#FFCD45");
    expect(currentColor(entry("square"), { strokeColor: "#1565c0", color: "transparent" })).toBe("#1565C0");
  });
});

describe("widths, endings and arrow sizes", () => {
  test("width 0 on a fill tool marks no border; a dashed pattern follows a new width", () => {
    const dashed = { strokeWidth: 1, strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [4, 2], custom: { keep: 1 } };
    expect(widthPatch(entry("square"), dashed, 0)).toEqual({ strokeWidth: 0, custom: { keep: 1, tvNoStroke: true } });
    expect(widthPatch(entry("square"), dashed, 3)).toEqual({
      strokeWidth: 3,
      custom: { keep: 1, tvNoStroke: false },
      strokeStyle: PdfAnnotationBorderStyle.DASHED,
      strokeDashArray: [12, 6],
    });
    expect(widthPatch(entry("ink"), {}, 5)).toEqual({ strokeWidth: 5 });
  });

  test("a changed ending keeps the other end, a missing one counting as None", () => {
    expect(endingPatch({}, "end", PdfAnnotationLineEnding.ClosedArrow)).toEqual({
      lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.ClosedArrow },
    });
    expect(endingPatch({ lineEndings: { start: PdfAnnotationLineEnding.Circle, end: PdfAnnotationLineEnding.OpenArrow } }, "start", PdfAnnotationLineEnding.Slash)).toEqual({
      lineEndings: { start: PdfAnnotationLineEnding.Slash, end: PdfAnnotationLineEnding.OpenArrow },
    });
    expect(arrowPatch({ custom: { tvArrow: 1, other: true } }, 2)).toEqual({ custom: { tvArrow: 2, other: true } });
  });
});
