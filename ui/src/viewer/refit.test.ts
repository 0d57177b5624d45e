import { describe, expect, test } from "vitest";
import { createRefitRule, keepInPlaceShift, type PagesBox } from "./refit";

describe("createRefitRule", () => {
  test("a viewport resized inside an unchanged window keeps its scale; a window resize refits", () => {
    let window = { width: 1366, height: 768 };
    const refit = createRefitRule(() => window);
    const steps: [string, boolean][] = [];
    steps.push(["first size", refit("a")]);
    steps.push(["annotation bar shown", refit("a")]);
    steps.push(["style row shown", refit("a")]);
    steps.push(["another document's first size", refit("b")]);
    window = { width: 1920, height: 1080 };
    steps.push(["window resized", refit("a")]);
    steps.push(["bar hidden after that", refit("a")]);
    steps.push(["the other document shown again", refit("b")]);
    expect(steps).toEqual([
      ["first size", true],
      ["annotation bar shown", false],
      ["style row shown", false],
      ["another document's first size", true],
      ["window resized", true],
      ["bar hidden after that", false],
      ["the other document shown again", true],
    ]);
  });
});

describe("keepInPlaceShift", () => {
  const win = { width: 1366, height: 768 };
  const box = (top: number, height: number, window = win): PagesBox => ({ top, height, window });
  test.each([
    ["a bar appears above the pages", box(80, 688), box(122, 646), 42],
    ["the style row goes", box(122, 646), box(80, 688), -42],
    ["the side panel opens beside them", box(80, 688), box(80, 688), 0],
    ["the window grows", box(80, 688), box(80, 1000, { width: 1920, height: 1080 }), 0],
    ["the view was hidden", box(0, 0), box(80, 688), 0],
    ["the view goes hidden", box(80, 688), box(0, 0), 0],
  ])("%s", (_name, before, after, shift) => {
    expect(keepInPlaceShift(before, after)).toBe(shift);
  });
});
