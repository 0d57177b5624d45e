import { describe, expect, test } from "vitest";
import { clampZoom, pageBoxInput, parsePageBox, wheelZoomFactor } from "./viewMath";

describe("Ctrl+wheel zoom", () => {
  test.each([
    { delta: 100, mode: 0, factor: 1 / 1.2 },
    { delta: -100, mode: 0, factor: 1.2 },
    { delta: 50, mode: 0, factor: Math.pow(1.2, -0.5) },
    { delta: 10, mode: 0, factor: Math.exp(-0.1) },
    { delta: -49, mode: 0, factor: Math.exp(0.49) },
    // Three lines are 99 px.
    { delta: 3, mode: 1, factor: Math.pow(1.2, -0.99) },
  ])("delta $delta (mode $mode) → $factor", ({ delta, mode, factor }) => {
    expect(wheelZoomFactor(delta, mode)).toBeCloseTo(factor, 12);
  });

  test.each([
    [0.05, 0.1],
    [20, 16],
    [1.23456, 1.235],
    [Number.NaN, 1],
  ])("clampZoom(%s) = %s", (zoom, expected) => {
    expect(clampZoom(zoom)).toBe(expected);
  });
});

describe("page-number box", () => {
  test("keeps digits only while typing", () => {
    expect(pageBoxInput("1a2 3h")).toBe("123");
  });

  test.each([
    ["3", 10, 3],
    ["10", 10, 10],
    ["0", 10, null],
    ["11", 10, null],
    ["abc", 10, null],
    ["", 10, null],
    ["99999999999999999999", 10, null],
  ])("%s of %i pages → %s", (text, count, page) => {
    expect(parsePageBox(text, count)).toBe(page);
  });
});
