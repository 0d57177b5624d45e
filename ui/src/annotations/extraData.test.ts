import { PdfAnnotationSubtype } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { arrowScaleOf, bubbleShapeOf, isOwnBubble, isOwnLink, isOwnText, isStickyTag, measureDataOf } from "./extraData";

const FREETEXT = PdfAnnotationSubtype.FREETEXT;
const LINE = PdfAnnotationSubtype.LINE;
const measure = { kind: "distance", mmPerPt: 25.4 / 72, scale: "1:1", unit: "mm", areaUnit: "m2", fs: 10, text: "10 mm", lx: 0, ly: 0, rot: 0, w: 20, h: 8 };

describe("annotation extra data", () => {
  test.each([
    ["{tvFont: null} is own text", { type: FREETEXT, custom: { tvFont: null } }, true],
    ["a font key is own text", { type: FREETEXT, custom: { tvFont: "meiryo" } }, true],
    ["a FreeText without the key is foreign", { type: FREETEXT, custom: { tvTag: true } }, false],
    ["no extra data", { type: FREETEXT }, false],
    ["tvFont on another kind", { type: LINE, custom: { tvFont: null } }, false],
  ])("isOwnText: %s", (_, annotation, expected) => {
    expect(isOwnText(annotation)).toBe(expected);
  });

  test.each([
    ["a rounded callout", { type: FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "roundRect" } }, true, "roundRect"],
    ["a cloud callout", { type: FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "cloud" } }, true, "cloud"],
    ["a star is no shape of ours", { type: FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "star" } }, false, "roundRect"],
    ["a shape without the callout intent", { type: FREETEXT, custom: { tvBubble: "oval" } }, false, "oval"],
    ["no extra data", { type: FREETEXT, intent: "FreeTextCallout" }, false, "roundRect"],
  ])("bubbles: %s", (_, annotation, own, shape) => {
    expect(isOwnBubble(annotation)).toBe(own);
    expect(bubbleShapeOf(annotation)).toBe(shape);
  });

  test.each([
    [{ tvArrow: 1.5 }, 1.5],
    [{ tvArrow: "1.5" }, 1.5],
    [{ tvArrow: 0 }, 1],
    [{ tvArrow: -2 }, 1],
    [{ tvArrow: "big" }, 1],
    [{ tvArrow: null }, 1],
    [{ tvArrow: { x: 1 } }, 1],
    [{}, 1],
  ])("arrowScaleOf(%j) = %d", (custom, expected) => {
    expect(arrowScaleOf({ type: LINE, custom })).toBe(expected);
  });

  test.each([
    ["a valid measurement", { tvMeasure: measure }, measure],
    ["mmPerPt 0", { tvMeasure: { ...measure, mmPerPt: 0 } }, undefined],
    ["mmPerPt as text", { tvMeasure: { ...measure, mmPerPt: "1" } }, undefined],
    ["no kind", { tvMeasure: { mmPerPt: 1 } }, undefined],
    ["a list", { tvMeasure: [measure] }, undefined],
  ])("measureDataOf: %s", (_, custom, expected) => {
    expect(measureDataOf({ type: LINE, custom })).toEqual(expected);
  });

  test.each([
    [{ tvTag: true }, true, false],
    [{ tvLink: true }, false, true],
    [{ tvTag: false, tvLink: 0 }, false, false],
    [null, false, false],
  ])("flags of %j", (custom, tag, link) => {
    expect(isStickyTag({ type: FREETEXT, custom })).toBe(tag);
    expect(isOwnLink({ type: PdfAnnotationSubtype.LINK, custom })).toBe(link);
  });
});
