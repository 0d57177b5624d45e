import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import {
  alignOffsets,
  borderResize,
  centreOffset,
  displayedWidth,
  distributeOffsets,
  isInvisibleShapeWidth,
  isMove,
  reflowTextBox,
  widthChoices,
  widthPatch,
  type AlignMode,
  type Box,
} from "./arrange";

const box = (x: number, y: number, w: number, h: number): Box => ({ origin: { x, y }, size: { width: w, height: h } });

// Three rectangles: (10,10 20×10), (50,40 40×20), (100,5 10×30); union 10..110 × 5..60.
const three = [box(10, 10, 20, 10), box(50, 40, 40, 20), box(100, 5, 10, 30)];

describe("align", () => {
  test.each<[AlignMode, number[][]]>([
    ["left", [[0, 0], [-40, 0], [-90, 0]]],
    ["right", [[80, 0], [20, 0], [0, 0]]],
    ["centerX", [[40, 0], [-10, 0], [-45, 0]]],
    ["top", [[0, -5], [0, -35], [0, 0]]],
    ["bottom", [[0, 40], [0, 0], [0, 25]]],
    ["centerY", [[0, 17.5], [0, -17.5], [0, 12.5]]],
  ])("%s", (mode, expected) => {
    expect(alignOffsets(three, mode).map((o) => [o.dx, o.dy])).toEqual(expected);
  });
});

describe("distribute", () => {
  test("three rectangles keep the outer two and get equal gaps", () => {
    // x: sizes 20, 40, 10 between 10 and 110: gap (100 - 70) / 2 = 15; the middle starts at 45.
    expect(distributeOffsets(three, "x").map((o) => o.dx)).toEqual([0, -5, 0]);
    // y by centre: first (15), third (20), second (50); 10..60, sizes 10+30+20: gap (50 - 60) / 2 = -5,
    // so the third starts at 15 and the second stays at 40.
    expect(distributeOffsets(three, "y").map((o) => o.dy)).toEqual([0, 0, 10]);
  });

  test("in selection order, whatever order they are given in", () => {
    const shuffled = [three[2], three[0], three[1]];
    expect(distributeOffsets(shuffled, "x").map((o) => o.dx)).toEqual([0, 0, -5]);
  });

  test("ties keep the selection order", () => {
    // Two rectangles share a centre: the one given first comes first.
    const rects = [box(0, 0, 10, 10), box(50, 0, 10, 10), box(50, 0, 10, 10), box(100, 0, 10, 10)];
    // Span 0..110, sizes 40: gap 70 / 3; positions 0, 33.33, 66.67, 100.
    const dx = distributeOffsets(rects, "x").map((o) => o.dx);
    expect(dx[0]).toBe(0);
    expect(dx[1]).toBeCloseTo(10 + 70 / 3 - 50);
    expect(dx[2]).toBeCloseTo(20 + (2 * 70) / 3 - 50);
    expect(dx[3]).toBeCloseTo(0);
  });

  test("two rectangles are not moved", () => {
    expect(distributeOffsets(three.slice(0, 2), "x")).toEqual([
      { dx: 0, dy: 0 },
      { dx: 0, dy: 0 },
    ]);
  });
});

describe("centre on the page", () => {
  test.each([
    ["one rectangle across", [box(10, 10, 100, 50)], "x" as const, { dx: (600 - 100) / 2 - 10, dy: 0 }],
    ["one rectangle down", [box(10, 10, 100, 50)], "y" as const, { dx: 0, dy: (800 - 50) / 2 - 10 }],
    ["a group as a whole", three, "x" as const, { dx: (600 - 100) / 2 - 10, dy: 0 }],
  ])("%s", (_, rects, axis, expected) => {
    expect(centreOffset(rects, { width: 600, height: 800 }, axis)).toEqual(expected);
  });

  test("offsets of at most 0.01 pt are no move", () => {
    expect(isMove({ dx: 0.01, dy: -0.01 })).toBe(false);
    expect(isMove({ dx: 0.011, dy: 0 })).toBe(true);
  });
});

describe("stroke width", () => {
  test.each([
    ["unset", {}, 1],
    ["set", { strokeWidth: 3 }, 3],
    ["without outline", { strokeWidth: 3, custom: { tvNoStroke: true } }, 0],
    ["tvNoStroke false", { strokeWidth: 2, custom: { tvNoStroke: false } }, 2],
  ])("displayed width %s", (_, annotation, expected) => {
    expect(displayedWidth(annotation)).toBe(expected);
  });

  test("choices add 0 for shapes and the current width", () => {
    expect(widthChoices(4, true)).toEqual([0, 1, 2, 3, 4, 5, 8]);
    expect(widthChoices(2, false)).toEqual([1, 2, 3, 5, 8]);
  });

  test.each([
    ["an unfilled rectangle at 0 warns", { interiorColor: "transparent" }, 0, true],
    ["no fill at all warns", {}, 0, true],
    ["a filled rectangle does not", { interiorColor: "#ff0000" }, 0, false],
    ["a width above 0 does not", {}, 2, false],
  ])("%s", (_, annotation, width, warns) => {
    expect(isInvisibleShapeWidth(annotation, width)).toBe(warns);
  });

  test.each([
    ["width 0 on a shape sets tvNoStroke", { strokeWidth: 2, custom: { tvArrow: 1 } }, 0, true, false, { strokeWidth: 0, custom: { tvArrow: 1, tvNoStroke: true } }],
    ["a width on a shape without outline clears it", { custom: { tvNoStroke: true } }, 3, true, false, { strokeWidth: 3, custom: { tvNoStroke: false } }],
    ["a plain width on a shape leaves the extra data", { strokeWidth: 2 }, 3, true, false, { strokeWidth: 3 }],
    ["a line is never without outline", { strokeWidth: 2 }, 0, false, true, { strokeWidth: 0 }],
    ["a dashed line gets the dashes for the width", { strokeWidth: 1, strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [4, 2] }, 3, false, true, { strokeWidth: 3, strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [12, 6] }],
    ["a solid line keeps no dashes", { strokeWidth: 1 }, 3, false, true, { strokeWidth: 3 }],
  ])("%s", (_, annotation, width, shape, dashed, expected) => {
    expect(widthPatch(annotation, width, shape, dashed)).toEqual(expected);
  });

});

describe("text box sizes", () => {
  test("doubling the font size near the right edge wraps onto more lines", () => {
    // 200 wide at x 350 on a 600 wide page: room for 246, so the box is 246 wide and
    // ceil(400 / 246 - 0.01) = 2 lines of twice the height.
    const out = reflowTextBox(box(350, 100, 200, 30), 12, 24, 600, 40);
    expect(out).toEqual(box(350, 100, 246, 30 * 2 * 2));
  });

  test("with room the box grows in proportion", () => {
    expect(reflowTextBox(box(10, 10, 100, 20), 10, 15, 600, 10)).toEqual(box(10, 10, 150, 30));
  });

  test("a smaller size never goes below one line", () => {
    expect(reflowTextBox(box(10, 10, 100, 20), 20, 10, 600, 14)).toEqual(box(10, 10, 50, 14));
  });

  test("a box wider than the room left keeps its width", () => {
    expect(reflowTextBox(box(500, 0, 200, 20), 10, 20, 600, 10)).toEqual(box(500, 0, 200, 20 * 2 * 2));
  });

  test("the border grows the box by twice the difference", () => {
    expect(borderResize(box(5, 5, 100, 40), 1, 3)).toEqual(box(5, 5, 104, 44));
  });
});
