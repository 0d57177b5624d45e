import { describe, expect, it } from "vitest";
import { calibrationScale } from "./calibration";

describe("calibration", () => {
  it.each([
    ["6m", "mm", 200, "1:85", 30],
    ["6000", "mm", 200, "1:85", 30],
    ["6", "m", 200, "1:85", 30],
    ["２５.４mm", "mm", 72, "1:1", 25.4 / 72],
  ] as const)("%s (unit %s) over %i pt gives %s", (answer, unit, pt, label, mmPerPt) => {
    const scale = calibrationScale(answer, unit, pt);
    expect(scale?.label).toBe(label);
    expect(scale?.mmPerPt).toBeCloseTo(mmPerPt, 12);
  });

  it.each([["abc"], ["0"], ["-2m"], [""]])("refuses %j", (answer) => {
    expect(calibrationScale(answer, "mm", 200)).toBeNull();
  });
});
