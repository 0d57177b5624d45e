import { PdfAnnotationSubtype, type PdfAnnotationObject } from "@embedpdf/models";
import { beforeEach, describe, expect, it } from "vitest";
import { translate } from "../i18n/i18n";
import { startLocale } from "../i18n/locale";
import { buildMeasurement, newMeasureData } from "./measurement";
import { measurePatch, panelSummary, unitControlOf } from "./panel";
import { DEFAULT_PREFS } from "./scales";
import { ratioScale } from "./values";

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));

// A 100 pt distance at 1:100, measured in millimetres, with extra data of another kind beside it.
function distance(): PdfAnnotationObject {
  const points = [
    { x: 100, y: 100 },
    { x: 200, y: 100 },
  ];
  const built = buildMeasurement(newMeasureData("distance", ratioScale(100), DEFAULT_PREFS), points, 1, translate);
  return {
    id: "m1",
    type: PdfAnnotationSubtype.LINE,
    pageIndex: 0,
    rect: { origin: { x: built.rect.x, y: built.rect.y }, size: { width: built.rect.width, height: built.rect.height } },
    linePoints: { start: points[0], end: points[1] },
    strokeWidth: 1,
    contents: built.contents,
    custom: { other: 1, tvMeasure: built.data },
  } as unknown as PdfAnnotationObject;
}

const measureOf = (patch: Record<string, unknown>) => (patch.custom as { tvMeasure: { text: string; w: number; unit: string } }).tvMeasure;

describe("measurement panel", () => {
  it.each([
    ["m", "3.528 m"],
    ["cm", "352.8 cm"],
  ])("a unit change to %s recomputes text and contents, keeping the other extra data", (unit, text) => {
    const patch = measurePatch(distance(), { tvMeasure: { unit } });
    expect(measureOf(patch)).toMatchObject({ unit, text, scale: "1:100" });
    expect(patch.contents).toBe(`Distance ${text} (scale 1:100)`);
    expect((patch.custom as { other: number }).other).toBe(1);
    expect(patch.rect).toBeDefined();
  });

  it("a larger label or a wider line grows the rectangle", () => {
    const before = distance();
    const bigger = measurePatch(before, { tvMeasure: { fs: 24 } });
    expect(measureOf(bigger).w).toBeGreaterThan(measureOf({ custom: before.custom }).w);
    const wider = measurePatch(before, { strokeWidth: 8 }) as { rect: { size: { height: number } }; strokeWidth: number };
    expect(wider.strokeWidth).toBe(8);
    expect(wider.rect.size.height).toBeGreaterThan(before.rect.size.height);
  });

  it("a colour sets stroke colour and colour without touching the measurement", () => {
    expect(measurePatch(distance(), { colour: "#E44234" })).toEqual({ strokeColor: "#E44234", color: "#E44234" });
  });

  it("shows the kind, value and scale, no scale for angles, and the unit select of the kind", () => {
    expect(panelSummary({ kind: "area", mmPerPt: 1, scale: "1:50", text: "1.00 ㎡" }, translate)).toEqual({
      kind: "area",
      name: "Area",
      value: "1.00 ㎡",
      scaleSuffix: " (scale 1:50)",
    });
    expect(panelSummary({ kind: "angle", mmPerPt: 1, scale: "1:50", text: "90.0°" }, translate).scaleSuffix).toBe("");
    expect((["distance", "perimeter", "area", "angle"] as const).map(unitControlOf)).toEqual(["length", "length", "area", null]);
  });
});
