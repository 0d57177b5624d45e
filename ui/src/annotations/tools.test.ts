import { PdfAnnotationSubtype as S } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { bestTool, rememberAnnotationStyle, TOOL_SCORES, toolScore } from "./tools";

const ALL = Object.keys(TOOL_SCORES);
const measure = (kind: string) => ({ tvMeasure: { kind, mmPerPt: 0.35 } });

describe("which tool an annotation belongs to", () => {
  test.each([
    [{ type: S.HIGHLIGHT }, "highlight", 1],
    [{ type: S.INK }, "ink", 5],
    [{ type: S.INK, intent: "InkHighlight" }, "inkHighlighter", 10],
    [{ type: S.LINE }, "line", 5],
    [{ type: S.LINE, intent: "LineArrow" }, "lineArrow", 10],
    [{ type: S.FREETEXT, custom: { tvFont: null } }, "freeText", 1],
    [{ type: S.FREETEXT }, "foreignText", 15],
    [{ type: S.FREETEXT, intent: "FreeTextCallout" }, "foreignText", 15],
    [{ type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvFont: null, tvBubble: "cloud" } }, "bubble", 20],
    [{ type: S.FREETEXT, intent: "FreeTextCallout", custom: { tvFont: null, tvBubble: "star" } }, "freeTextCallout", 10],
    [{ type: S.FREETEXT, custom: { tvFont: null, tvTag: true } }, "tag", 12],
    [{ type: S.TEXT }, "textComment", 1],
    [{ type: S.SQUARE, custom: { tvNoStroke: true } }, "square", 1],
    [{ type: S.REDACT }, "redact", 10],
    [{ type: S.LINK, custom: { tvLink: true } }, "link", 1],
    [{ type: S.LINE, custom: measure("distance") }, "measureDistance", 30],
    [{ type: S.POLYLINE, custom: measure("angle") }, "measureAngle", 30],
    [{ type: S.POLYGON, custom: measure("area") }, "measureArea", 30],
    [{ type: S.POLYGON, custom: { tvMeasure: { kind: "area", mmPerPt: 0 } } }, "polygon", 1],
  ])("%o belongs to %s (%s)", (annotation, tool, score) => {
    expect(bestTool(annotation, ALL)).toBe(tool);
    expect(toolScore(tool, annotation)).toBe(score);
  });

  test("a reply note belongs to no tool; an unknown tool scores 0", () => {
    expect(bestTool({ type: S.TEXT, inReplyToId: "x" } as never, ALL)).toBeUndefined();
    expect(toolScore("sparkle", { type: S.INK })).toBe(0);
  });
});

test("a style change of a selected annotation is remembered for the tool that owns it", () => {
  const saved: [string, Record<string, unknown>][] = [];
  const store = { save: (id: string, style: Record<string, unknown>) => void saved.push([id, style]) };
  const arrow = { type: S.LINE, intent: "LineArrow" };
  expect(rememberAnnotationStyle(arrow, { strokeColor: "#000000" }, ["line", "lineArrow", "ink"], store)).toBe("lineArrow");
  expect(rememberAnnotationStyle({ type: S.CARET }, { strokeColor: "#000000" }, ALL, store)).toBeUndefined();
  expect(saved).toEqual([["lineArrow", { strokeColor: "#000000" }]]);
});
