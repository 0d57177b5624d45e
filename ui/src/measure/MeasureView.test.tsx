import { PdfAnnotationSubtype, type PdfAnnotationObject } from "@embedpdf/models";
import { render } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { startLocale } from "../i18n/locale";
import { measureRenderer, remeasured } from "./MeasureView";
import { ratioScale } from "./values";

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));

const scale = ratioScale(100);
const measurement = {
  id: "m",
  pageIndex: 0,
  type: PdfAnnotationSubtype.LINE,
  rect: { origin: { x: 0, y: -40 }, size: { width: 110, height: 50 } },
  linePoints: { start: { x: 0, y: 0 }, end: { x: 100, y: 0 } },
  strokeWidth: 1,
  strokeColor: "#1565C0",
  custom: { tvMeasure: { kind: "distance", mmPerPt: scale.mmPerPt, scale: scale.label, unit: "mm", areaUnit: "m2", fs: 10 } },
};

describe("measurement on screen", () => {
  it("recomputes the label, rectangle and contents after its points moved", () => {
    const moved = remeasured({ ...measurement, linePoints: { start: { x: 0, y: 0 }, end: { x: 0, y: 50 } } } as never, measurement as never) as typeof measurement & { contents: string };
    expect((moved.custom.tvMeasure as unknown as { text: string }).text).toBe("1,764 mm");
    expect(moved.contents).toContain("1,764 mm");
    expect(moved.rect.size.height).toBeGreaterThan(50);
  });

  it("draws the kind, both arrowheads and the label text", () => {
    const a = remeasured(measurement as never, measurement as never) as PdfAnnotationObject;
    const { container } = render(
      measureRenderer.render({ annotation: { commitState: "synced", object: a }, currentObject: a, isSelected: false, isEditing: false, scale: 1, pageIndex: 0, documentId: "d", appearanceActive: false }),
    );
    expect(container.querySelector("svg")?.getAttribute("data-tv-measure")).toBe("distance");
    expect(container.querySelectorAll('path[stroke="none"]')).toHaveLength(2);
    expect(container.querySelector("text")?.textContent).toBe("3,528 mm");
  });
});
