import { describe, expect, it } from "vitest";
import { buildMeasurement, newMeasureData } from "./measurement";
import { DEFAULT_PREFS } from "./scales";
import { ratioScale } from "./values";

const t = (key: string, values?: Record<string, string | number>) => (values ? `${key}${JSON.stringify(values)}` : key);

describe("building a measurement", () => {
  it("uses 1:1 on a page without a scale", () => {
    expect(newMeasureData("distance", null, DEFAULT_PREFS)).toMatchObject({ mmPerPt: 0.35277777777777775, scale: "1:1", unit: "mm", areaUnit: "m2", fs: 10 });
  });

  it("writes the text, the label offset from the first point and the contents", () => {
    const data = newMeasureData("distance", ratioScale(100), { ...DEFAULT_PREFS, unit: "cm" });
    const built = buildMeasurement(data, [{ x: 10, y: 20 }, { x: 110, y: 20 }], 1, t);
    expect(built.data).toMatchObject({ kind: "distance", scale: "1:100", text: "352.8 cm", rot: 0, lx: 50 });
    expect(built.data.ly).toBeLessThan(0);
    expect(built.contents).toBe('company038.distance 352.8 cmcompany038.scaleSuffix{"scale":"1:100"}');
  });

  it("describes an area with its closed perimeter", () => {
    const data = newMeasureData("area", ratioScale(1000), DEFAULT_PREFS);
    const square = [{ x: 0, y: 0 }, { x: 72, y: 0 }, { x: 72, y: 72 }, { x: 0, y: 72 }];
    const built = buildMeasurement(data, square, 1, t);
    // one inch square at 1:1000: 25.4 m on each side
    expect(built.data.text).toBe("645.16 ㎡");
    expect(built.contents).toContain('"perimeter":"101,600 mm"');
  });
});
