import { describe, expect, it } from "vitest";
import { calibrationDialogPlace, calibrationScale } from "./calibration";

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

  it.each([
    [{ top: 100, bottom: 120 }, 800, "bottom"],
    [{ top: 500, bottom: 700 }, 800, "top"],
    [{ top: 390, bottom: 400 }, 800, "bottom"],
    [{ top: 400, bottom: 420 }, 800, "top"],
    [undefined, 800, "centre"],
  ] as const)("a line over rows %j of a %i px window puts the dialog at the %s", (rows, height, place) => {
    expect(calibrationDialogPlace(rows, height)).toBe(place);
  });
});
