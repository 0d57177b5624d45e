import { describe, expect, it } from "vitest";
import {
  calibratedScale,
  formatArea,
  formatLength,
  formatValue,
  measureValue,
  MM_PER_PT,
  numberForm,
  parseLength,
  parseRatio,
  ratioScale,
} from "./values";

const line = [
  { x: 0, y: 0 },
  { x: 100, y: 0 },
];

describe("values and formatting", () => {
  it.each([
    ["mm", "3,528 mm"],
    ["cm", "352.8 cm"],
    ["m", "3.528 m"],
  ] as const)("a 100 pt line at 1:100 in %s reads %s", (unit, text) => {
    expect(formatLength(measureValue("distance", line, ratioScale(100).mmPerPt), unit)).toBe(text);
  });

  it.each([
    [0.5e6, "0.50 ㎡"],
    [0.004e6, "0.0040 ㎡"],
    [0.0004e6, "0.00040 ㎡"],
    [0, "0.00 ㎡"],
    [1, "0.0000010 ㎡"],
    [1e-12, "0.000000000 ㎡"],
    [12_345_678_900, "12,345.68 ㎡"],
  ])("%s mm² as square metres reads %s", (mm2, text) => {
    expect(formatArea(mm2, "m2")).toBe(text);
  });

  it.each([
    ["cm2", "12,346 ㎠"],
    ["mm2", "1,234,567 ㎟"],
  ] as const)("areas in %s", (unit, text) => {
    expect(formatArea(1_234_567, unit)).toBe(text);
  });

  it("measures area by the shoelace formula and angles at the middle point the short way", () => {
    const square = [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 10 },
      { x: 0, y: 10 },
    ];
    expect(measureValue("area", square, 2)).toBeCloseTo(400);
    expect(measureValue("perimeter", square, 1)).toBeCloseTo(30);
    expect(measureValue("angle", [{ x: 10, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 10 }], 1)).toBeCloseTo(90);
    expect(measureValue("angle", [{ x: 10, y: -1 }, { x: 0, y: 0 }, { x: 10, y: 1 }], 1)).toBeCloseTo(11.42, 1);
    expect(measureValue("angle", line, 1)).toBe(0);
    expect(formatValue("angle", 1234.56, "mm", "m2")).toBe("1234.6°");
  });

  it("a measurement on a page without a scale uses one point as 25.4/72 mm", () => {
    expect(MM_PER_PT).toBe(0.35277777777777775);
  });
});

describe("parsing", () => {
  it.each([
    ["1:50", 50],
    ["１：５０", 50],
    ["1/50", 50],
    [" 1 : 2.5 ", 2.5],
    ["100", 100],
    ["1:100000", 100000],
    ["0", null],
    ["1:0", null],
    ["1:200000", null],
    ["-5", null],
    ["1:abc", null],
    ["", null],
    ["2:50", null],
    ["1e3", null],
  ])("ratio %j gives %s", (text, n) => {
    expect(parseRatio(text)).toBe(n);
  });

  it.each([
    ["6m", "mm", 6000],
    ["６ｍ", "mm", 6000],
    ["600 cm", "mm", 6000],
    ["1,200", "mm", 1200],
    ["1.5", "m", 1500],
    ["2.5MM", "m", 2.5],
    ["0", "mm", null],
    ["-3m", "mm", null],
    ["3 km", "mm", null],
    ["m", "mm", null],
  ] as const)("length %j (default %s) gives %s mm", (text, unit, mm) => {
    expect(parseLength(text, unit)).toBe(mm);
  });

  it("calibrating a 200 pt line to 6 m gives 30 mm per point and 1:85", () => {
    const scale = calibratedScale(parseLength("6m", "mm")!, 200);
    expect(scale.mmPerPt).toBe(30);
    expect(scale.label).toBe("1:85");
  });

  it.each([
    [50, "50"],
    [2.5, "2.5"],
    [1.23456, "1.235"],
    [85.0, "85"],
  ])("the label number of %s is %s", (n, text) => {
    expect(numberForm(n)).toBe(text);
  });
});
