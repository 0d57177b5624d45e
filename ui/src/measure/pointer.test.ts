import { describe, expect, it } from "vitest";
import { DistanceGesture, PathGesture, placePoint, type PointerContext } from "./pointer";
import { LineSnapper } from "./snapper";

const snapper = new LineSnapper(new Float32Array([100, 100, 300, 100]));
const base: PointerContext = { pageWidth: 500, pageHeight: 400, zoom: 2, geometry: snapper, alt: false, shift: false, last: null, gridStep: 0 };

describe("placing a measured point", () => {
  it.each([
    ["snaps to an end within 10 screen px", { x: 103, y: 102 }, {}, { x: 100, y: 100 }, "end"],
    ["not beyond 10 screen px at zoom 2", { x: 106, y: 106 }, {}, { x: 106, y: 106 }, null],
    ["Alt keeps the pointer", { x: 103, y: 102 }, { alt: true }, { x: 103, y: 102 }, null],
    ["Shift turns to 45° from the last point", { x: 50, y: 48 }, { alt: true, shift: true, last: { x: 0, y: 0 } }, { x: 49.0, y: 49.0 }, null],
    ["the grid after Shift", { x: 21, y: 29 }, { alt: true, gridStep: 10 }, { x: 20, y: 30 }, null],
    ["clamped to the page", { x: -5, y: 900 }, { alt: true }, { x: 0, y: 400 }, null],
  ] as const)("%s", (_, raw, change, point, kind) => {
    const placed = placePoint(raw, { ...base, ...change });
    expect(placed.point.x).toBeCloseTo(point.x, 0);
    expect(placed.point.y).toBeCloseTo(point.y, 0);
    expect(placed.hit?.kind ?? null).toBe(kind);
  });

  it("reports a page whose lines are still loading", () => {
    expect(placePoint({ x: 1, y: 1 }, { ...base, geometry: "loading" }).loading).toBe(true);
    expect(placePoint({ x: 1, y: 1 }, { ...base, geometry: "failed" }).loading).toBe(false);
  });
});

describe("measure gestures", () => {
  const at = (x: number, y: number) => ({ x, y });

  it("measures a distance by a drag or by two clicks", () => {
    const drag = new DistanceGesture();
    drag.press(at(0, 0), at(0, 0));
    expect(drag.release(at(50, 0), at(100, 0))).toEqual({ done: true, points: [at(0, 0), at(50, 0)] });
    const clicks = new DistanceGesture();
    clicks.press(at(0, 0), at(0, 0));
    expect(clicks.release(at(1, 0), at(2, 0))).toEqual({ done: false });
    expect(clicks.first).toEqual(at(0, 0));
    expect(clicks.press(at(40, 0), at(80, 0))).toEqual({ done: true, points: [at(0, 0), at(40, 0)] });
  });

  it("closes an area near its first point and finishes an angle on its third", () => {
    const area = new PathGesture("area");
    for (const p of [at(0, 0), at(100, 0), at(100, 0.2), at(100, 100)]) expect(area.click(p, 1).done).toBe(false);
    expect(area.click(at(5, 5), 1)).toEqual({ done: true, points: [at(0, 0), at(100, 0), at(100, 100)] });
    const angle = new PathGesture("angle");
    angle.click(at(0, 0), 1);
    angle.click(at(10, 0), 1);
    expect(angle.click(at(10, 10), 1).done).toBe(true);
  });

  it.each([
    ["perimeter", 2, true],
    ["perimeter", 1, false],
    ["area", 2, false],
    ["angle", 2, false],
  ] as const)("finishing a %s of %i points keeps it: %s", (kind, count, kept) => {
    const gesture = new PathGesture(kind);
    for (let i = 0; i < count; i++) gesture.click(at(i * 10, i * 3), 1);
    const result = gesture.finish();
    expect(result.done && result.points !== null).toBe(kept);
  });
});
