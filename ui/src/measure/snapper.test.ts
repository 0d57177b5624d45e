import { describe, expect, it } from "vitest";
import { drawing, flatbushIndex, flatbushNear, queriesNear } from "../../bench/drawing";
import { LineSnapper } from "./snapper";

type Seg = [number, number, number, number];
const build = (segments: Seg[]) => new LineSnapper(new Float32Array(segments.flat()));

// A floor plan: an outer wall of 400 × 300, an inner wall across, a door gap and a short stub.
function plan(): Seg[] {
  return [
    [0, 0, 400, 0],
    [400, 0, 400, 300],
    [400, 300, 0, 300],
    [0, 300, 0, 0],
    [200, 0, 200, 120],
    [200, 126, 200, 300],
    [0, 150, 400, 150],
    [300, 60, 310, 60],
  ];
}

describe("LineSnapper", () => {
  const snapper = build(plan());

  it.each([
    ["an end beats a nearer midpoint", { x: 303, y: 62 }, { x: 300, y: 60, kind: "end" }],
    ["the nearer of two ends wins", { x: 200.5, y: 124 }, { x: 200, y: 126, kind: "end" }],
    ["a crossing beats points on the lines", { x: 204, y: 147 }, { x: 200, y: 150, kind: "intersection" }],
    ["a midpoint beats a nearer point on its line", { x: 203, y: 216 }, { x: 200, y: 213, kind: "mid" }],
    ["a point on a line", { x: 96, y: 4 }, { x: 96, y: 0, kind: "on" }],
    ["nothing in reach", { x: 100, y: 100 }, null],
  ])("%s", (_, p, hit) => {
    const found = snapper.snap(p, 10);
    if (hit === null) return expect(found).toBeNull();
    expect(found?.kind).toBe(hit.kind);
    expect(found?.x).toBeCloseTo(hit.x);
    expect(found?.y).toBeCloseTo(hit.y);
  });

  it("lists a long segment once per query and only within the radius", () => {
    const near = snapper.near({ x: 200, y: 5 }, 8);
    expect(near.map((n) => n.index).sort()).toEqual([0, 4]);
    expect(snapper.near({ x: 200, y: 5 }, 8)).toHaveLength(2);
  });

  it("crosses only the 60 segments closest to the pointer", () => {
    // horizontal lines just below the pointer (their midpoints are in reach) and two diagonals crossing at (0, 8)
    const lines = (count: number): Seg[] => [
      ...Array.from({ length: count }, (_, i): Seg => [-1000, i * 0.09, 1000, i * 0.09]),
      [-1000, -992, 1000, 1008],
      [-1000, 1008, 1000, -992],
    ];
    expect(build(lines(58)).snap({ x: 0, y: 0 }, 10)?.kind).toBe("intersection");
    expect(build(lines(60)).snap({ x: 0, y: 0 }, 10)?.kind).toBe("mid");
  });
});

describe("LineSnapper's index", () => {
  it("finds a line that only grazes the corner of the searched cell", () => {
    // the diagonal passes 1.98 pt from the pointer, with under 4 pt of it inside the 16 pt cell around it
    const snapper = build([[0, 26.8, 26.8, 0]]);
    expect(snapper.near({ x: 12, y: 12 }, 2).map((n) => n.index)).toEqual([0]);
    expect(snapper.snap({ x: 12, y: 12 }, 2)).toMatchObject({ x: expect.closeTo(13.4), y: expect.closeTo(13.4) });
  });

  it.each([
    ["along a cell edge", [16, 0, 16, 40] as Seg, { x: 15.5, y: 20 }],
    ["on the edge of the searched square", [40, 0, 40, 40] as Seg, { x: 37, y: 20 }],
    ["drawn right to left and upward", [60, 33, 2, 31] as Seg, { x: 30, y: 30 }],
    ["steep, nearly vertical", [47.999, 0, 48.001, 64] as Seg, { x: 47, y: 50 }],
    ["of no length", [31.99, 31.99, 31.99, 31.99] as Seg, { x: 33, y: 33 }],
    ["at negative coordinates", [-40, -3, -20, -3] as Seg, { x: -30, y: -1 }],
  ])("finds a segment %s", (_, segment, p) => {
    expect(build([segment]).near(p, 3).map((n) => n.index)).toEqual([0]);
  });

  it("leaves out coordinates far off any page without hanging", () => {
    const snapper = build([
      [1e30, 1e30, 2e30, 3e30],
      [Number.NaN, 0, 10, 10],
      [0, 0, 100, 100],
      [-1e6, 5, 1e6, 5],
    ]);
    expect(snapper.near({ x: 50, y: 52 }, 3).map((n) => n.index)).toEqual([2]);
    expect(snapper.near({ x: 20, y: 4 }, 3).map((n) => n.index)).toEqual([3]);
  });

  describe("on a generated A1 drawing of 150,000 segments", () => {
    const segments = drawing(150_000);
    const snapper = new LineSnapper(segments);
    const tree = flatbushIndex(segments);
    const points = queriesNear(segments, 2_000);
    const ids = (list: { index: number }[]) => list.map((n) => n.index).sort((a, b) => a - b);

    it.each([1, 2.5, 5, 10, 20])("finds the same segments within %s pt as an R-tree over their boxes", (r) => {
      const differing = points.filter((p) => ids(snapper.near(p, r)).join() !== ids(flatbushNear(tree, segments, p, r)).join());
      expect(differing).toEqual([]);
      expect(points.filter((p) => snapper.near(p, r).length > 0).length).toBeGreaterThan(points.length / 2);
    });
  });
});
