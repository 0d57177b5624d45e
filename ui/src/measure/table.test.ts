import { describe, expect, it } from "vitest";
import { DEFAULT_PREFS } from "./scales";
import { measurePoints, measureTotals, measureTsv, type MeasureRow } from "./table";
import { ratioScale } from "./values";

const at100 = ratioScale(100);
const row = (pageIndex: number, kind: string, points: [number, number][]): MeasureRow => ({
  pageIndex,
  measure: { kind, mmPerPt: at100.mmPerPt, scale: at100.label },
  points: points.map(([x, y]) => ({ x, y })),
});
const rows = [
  row(0, "distance", [[0, 0], [100, 0]]),
  row(0, "distance", [[0, 0], [0, 100]]),
  row(1, "area", [[0, 0], [72, 0], [72, 72], [0, 72]]),
  row(1, "angle", [[10, 0], [0, 0], [0, 10]]),
];
const t = (key: string) => key.replace("company038.", "");

describe("measure table", () => {
  it("totals each kind in the preference units", () => {
    expect(measureTotals(rows, { ...DEFAULT_PREFS, unit: "m" })).toEqual([
      { kind: "distance", count: 2, sum: "7.056 m" },
      { kind: "area", count: 1, sum: "6.45 ㎡" },
    ]);
  });

  it("writes a header and one row per measurement, tabs between cells and CR LF between rows", () => {
    expect(measureTsv(rows, DEFAULT_PREFS, t).split("\r\n")).toEqual([
      "page\tkind\tvalue\tunit\tscale\tareaPerimeter",
      "1\tdistance\t3528\tmm\t1:100\t",
      "1\tdistance\t3528\tmm\t1:100\t",
      "2\tarea\t6.452\t㎡\t1:100\t10,160 mm",
      "2\tangle\t90.0\t°\t1:100\t",
    ]);
    expect(measureTsv(rows.slice(0, 1), { ...DEFAULT_PREFS, unit: "cm" }, t)).toContain("352.778\tcm");
  });

  it("reads a line's ends or the vertices", () => {
    expect(measurePoints({ linePoints: { start: { x: 1, y: 2 }, end: { x: 3, y: 4 } } })).toHaveLength(2);
    expect(measurePoints({ vertices: [{ x: 1, y: 2 }] })).toHaveLength(1);
    expect(measurePoints({})).toEqual([]);
  });
});
