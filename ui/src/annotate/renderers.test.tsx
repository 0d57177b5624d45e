import { PdfAnnotationBorderStyle, PdfAnnotationLineEnding, PdfAnnotationSubtype, type PdfAnnotationObject } from "@embedpdf/models";
import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { annotationRenderers } from "./renderers";

const rect = { origin: { x: 0, y: 0 }, size: { width: 100, height: 20 } };
const base = { id: "a", pageIndex: 0, rect };
const line = (custom: object) => ({
  ...base,
  type: PdfAnnotationSubtype.LINE,
  linePoints: { start: { x: 10, y: 10 }, end: { x: 90, y: 10 } },
  lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.ClosedArrow },
  strokeWidth: 1,
  strokeColor: "#112233",
  strokeStyle: PdfAnnotationBorderStyle.SOLID,
  color: "transparent",
  opacity: 1,
  custom,
});

const rendererOf = (a: object) => annotationRenderers.find((r) => r.matches(a as PdfAnnotationObject))?.id ?? "viewer";

describe("own renderers", () => {
  it("are registered in order", () => {
    expect(annotationRenderers.map((r) => r.id)).toEqual(["tvMeasure", "tvBubble", "tvLine", "tvPolyline", "tvAppearanceOnly", "tvLink", "tvText"]);
  });

  it.each([
    ["an own bubble", { ...base, type: PdfAnnotationSubtype.FREETEXT, intent: "FreeTextCallout", custom: { tvFont: null, tvBubble: "cloud" } }, "tvBubble"],
    ["a callout with an unknown shape", { ...base, type: PdfAnnotationSubtype.FREETEXT, intent: "FreeTextCallout", custom: { tvBubble: "star" } }, "viewer"],
    ["an own text box", { ...base, type: PdfAnnotationSubtype.FREETEXT, custom: { tvFont: null } }, "tvText"],
    ["foreign text", { ...base, type: PdfAnnotationSubtype.FREETEXT }, "viewer"],
    ["an arrow of size 1", line({ tvArrow: 1 }), "viewer"],
    ["an arrow of size 1.5", line({ tvArrow: 1.5 }), "tvLine"],
    ["a measurement", line({ tvArrow: 2, tvMeasure: { kind: "distance", mmPerPt: 0.35 } }), "tvMeasure"],
    ["a line whose measurement has no scale", line({ tvArrow: 2, tvMeasure: { kind: "distance", mmPerPt: 0 } }), "tvLine"],
    ["an attachment", { ...base, type: PdfAnnotationSubtype.FILEATTACHMENT }, "tvAppearanceOnly"],
    ["a link", { ...base, type: PdfAnnotationSubtype.LINK }, "tvLink"],
  ])("%s is drawn by %s", (_name, a, id) => expect(rendererOf(a)).toBe(id));

  it("draws an own line with its filled head in the stroke colour", () => {
    const a = line({ tvArrow: 2 }) as PdfAnnotationObject;
    const r = annotationRenderers.find((x) => x.id === "tvLine")!;
    const { container } = render(
      r.render({ annotation: { commitState: "synced", object: a }, currentObject: a, isSelected: false, isEditing: false, scale: 1, pageIndex: 0, documentId: "d", appearanceActive: false }),
    );
    const paths = [...container.querySelectorAll("g path")];
    expect(paths.map((p) => p.getAttribute("d"))).toEqual(["M 10 10 L 90 10", "M 90 10 L 74.41 19 L 74.41 1 Z"]);
    expect(paths[1].getAttribute("fill")).toBe("#112233");
  });
});
