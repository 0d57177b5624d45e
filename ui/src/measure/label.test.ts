import { describe, expect, it } from "vitest";
import { labelSize, measureRect, placeLabel, textWidth } from "./label";

const fs = 10;
// "3,528 mm": eight narrow characters, 8 × 5 + 4 wide; 10 × 1.18 + 2 high.
const text = "3,528 mm";
const offset = 44 / 2 + 0.25 * fs + 13.8 / 2;

describe("label placement", () => {
  it("estimates narrow characters at half the font size and others at the full size", () => {
    expect(textWidth("ab ｱ", 10)).toBe(20);
    expect(textWidth("3.0 ㎡", 10)).toBe(30);
    expect(labelSize(text, fs).w).toBe(44);
    expect(labelSize(text, fs).h).toBeCloseTo(13.8);
  });

  it.each([
    ["a distance to the right", "distance", [[0, 0], [100, 0]], [50, -offset], 0],
    ["a distance to the left keeps the text upright", "distance", [[100, 0], [0, 0]], [50, -offset], 0],
    ["a distance downward", "distance", [[0, 0], [0, 100]], [offset, 50], 90],
    ["a distance upward folds to 90°", "distance", [[0, 100], [0, 0]], [offset, 50], 90],
    ["a perimeter on its longest segment", "perimeter", [[0, 0], [0, 10], [100, 10], [100, 20]], [50, 10 - offset], 0],
    ["an area on its centroid", "area", [[0, 0], [90, 0], [0, 30]], [30, 10], 0],
    ["an area without area on the mean of its points", "area", [[0, 0], [10, 0], [20, 0]], [10, 0], 0],
    ["a single point", "distance", [[7, 8]], [7, 8], 0],
  ] as const)("%s", (_, kind, points, centre, rot) => {
    const box = placeLabel(kind, points.map(([x, y]) => ({ x, y })), text, fs);
    expect(box.cx).toBeCloseTo(centre[0]);
    expect(box.cy).toBeCloseTo(centre[1]);
    expect(box.rot).toBe(rot);
  });

  it("puts an angle's label on the bisector beyond its arc", () => {
    const points = [{ x: 10, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 10 }];
    const box = placeLabel("angle", points, "90.0°", fs);
    // arms of 10 give the smallest arc radius 6; the box is 34 × 13.8
    const d = 6 + 4 + 17;
    expect(box.cx).toBeCloseTo(d * Math.SQRT1_2);
    expect(box.cy).toBeCloseTo(d * Math.SQRT1_2);
    // the bisector of arms at 170° and -170° points left, not right
    const wide = placeLabel("angle", [{ x: -100, y: 17.6 }, { x: 0, y: 0 }, { x: -100, y: -17.6 }], "20.0°", fs);
    expect(wide.cx).toBeLessThan(0);
    expect(wide.cy).toBeCloseTo(0);
  });
});

describe("the annotation rectangle", () => {
  it("holds the points and the label, grown by the arrowheads of a distance", () => {
    const points = [{ x: 0, y: 0 }, { x: 100, y: 0 }];
    const rect = measureRect("distance", points, placeLabel("distance", points, text, fs), 1);
    const grow = 0.5 + 5 + 1;
    const top = -offset - 6.9;
    expect(rect.x).toBeCloseTo(-grow);
    expect(rect.y).toBeCloseTo(top - grow);
    expect(rect.width).toBeCloseTo(100 + 2 * grow);
    expect(rect.height).toBeCloseTo(-top + 2 * grow);
  });

  it("grows a perimeter by twice its width and holds an angle's arc", () => {
    const points = [{ x: 0, y: 0 }, { x: 0, y: 100 }, { x: 100, y: 100 }];
    const perimeter = measureRect("perimeter", points, { cx: 50, cy: 50, w: 1, h: 1, rot: 0 }, 3);
    expect(perimeter.x).toBeCloseTo(-(1.5 + 6 + 1));
    const arc = measureRect("angle", [{ x: 0, y: 0 }, { x: 200, y: 200 }, { x: 400, y: 0 }], { cx: 200, cy: 150, w: 1, h: 1, rot: 0 }, 1);
    // radius 36 reaches below the middle point
    expect(arc.y + arc.height).toBeCloseTo(200 + 36 + 3.5);
  });
});
