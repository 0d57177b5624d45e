import { describe, expect, it } from "vitest";
import { measureDrawing } from "./drawing";

const data = { kind: "distance", mmPerPt: 1, fs: 10, text: "100 mm", lx: 50, ly: -20, rot: 0, w: 34, h: 13.8 };

describe("measure drawing", () => {
  it("draws a distance with outward arrowheads, end ticks and its label", () => {
    const d = measureDrawing("distance", [{ x: 0, y: 0 }, { x: 100, y: 0 }], data, 1);
    expect(d.path).toBe("M0 0 L100 0");
    // the head at the start points left: its base lies to the right of the tip, 5 long, half base 1.75
    expect(d.arrowheads[0]).toBe("M0 0 L5 -1.75 L5 1.75 Z");
    expect(d.arrowheads[1]).toBe("M100 0 L95 1.75 L95 -1.75 Z");
    expect(d.ticks[0]).toBe("M0 6 L0 -6");
    expect(d.label).toMatchObject({ cx: 50, cy: -20, text: "100 mm" });
  });

  it("closes an area, dots a perimeter and arcs an angle the short way", () => {
    const square = [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }];
    expect(measureDrawing("area", square, data, 1).path.endsWith("Z")).toBe(true);
    expect(measureDrawing("perimeter", square, data, 2).dots).toEqual([
      { cx: 0, cy: 0, r: 3 },
      { cx: 10, cy: 0, r: 3 },
      { cx: 10, cy: 10, r: 3 },
    ]);
    const arc = measureDrawing("angle", [{ x: 100, y: -10 }, { x: 0, y: 0 }, { x: 100, y: 10 }], data, 1).arc!;
    // arms of 100.5 give the radius 30.15; the arc runs from the first arm through the right, not round the left
    expect(arc).toBe("M30 -3 A30.15 30.15 0 0 1 30 3");
  });
});
