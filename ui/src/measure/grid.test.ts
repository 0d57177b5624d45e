import { describe, expect, it } from "vitest";
import { dragCorner, GRID_KEY, gridBackground, gridDragOffset, gridLevels, parseSpacing, readGrid, snapStep, snapToGrid } from "./grid";

const STRONG = "rgba(21,101,192,.28)";
const FINE = "rgba(21,101,192,.13)";
const ALONE = "rgba(21,101,192,.22)";

describe("grid", () => {
  it.each([
    ["2.5 mm, wide on screen", 2.5, 1, [[10, STRONG], [2.5, FINE]]],
    ["1 mm, too narrow on screen", 1, 1, [[10, STRONG]]],
    ["1 mm zoomed in", 1, 2, [[10, STRONG], [1, FINE]]],
    ["3 mm: no strong level", 3, 0.2, [[3, ALONE]]],
    ["10 mm", 10, 1, [[10, ALONE]]],
    ["off", 0, 1, []],
  ] as const)("%s", (_, mm, zoom, levels) => {
    expect(gridLevels(mm, zoom).map((l) => [l.mm, l.color])).toEqual(levels);
  });

  it("moves a drag so the dragged corner lands on the grid", () => {
    const step = snapStep({ mm: 5, snap: true });
    expect(step).toBeCloseTo(14.1732, 3);
    const offset = gridDragOffset({ x: 10, y: 30 }, { x: 5, y: -3 }, step);
    expect(10 + offset.x).toBeCloseTo(step);
    expect(30 + offset.y).toBeCloseTo(2 * step);
    expect(gridDragOffset({ x: 10, y: 30 }, { x: 5, y: -3 }, 0)).toEqual({ x: 5, y: -3 });
    expect(snapToGrid({ x: 20, y: 22 }, step)).toEqual({ x: step, y: 2 * step });
  });

  it.each([
    [{ mm: 2.5, snap: true }, { mm: 2.5, snap: true }],
    [{ mm: 60, snap: true }, { mm: 0, snap: true }],
    [{ mm: 0.2 }, { mm: 0, snap: false }],
    [{ mm: 5, snap: "yes" }, { mm: 5, snap: false }],
  ])("reads %j as %j", (stored, setting) => {
    localStorage.setItem(GRID_KEY, JSON.stringify(stored));
    expect(readGrid(localStorage)).toEqual(setting);
    expect(snapStep({ mm: 5, snap: false })).toBe(0);
  });

  it.each([
    ["2.5", 2.5],
    [" 50 ", 50],
    ["0.5", 0.5],
    ["60", "invalid"],
    ["0", "invalid"],
    ["0.4", "invalid"],
    ["-5", "invalid"],
    ["abc", "invalid"],
    ["", "empty"],
  ] as const)("reads the typed spacing %j as %j", (text, result) => {
    expect(parseSpacing(text)).toBe(result);
  });

  it("takes the smallest left and top of the dragged rectangles as their corner", () => {
    const rect = (x: number, y: number) => ({ origin: { x, y }, size: { width: 5, height: 5 } });
    expect(dragCorner([rect(40, 10), rect(20, 30)])).toEqual({ x: 20, y: 10 });
    expect(dragCorner([])).toBeNull();
  });

  it("tiles the overlay in per cent of the page, the strong level first", () => {
    // A4 at 5 mm: the strong 10 mm lines and the fine 5 mm lines, each vertical and horizontal.
    const a4 = gridBackground(5, 595.28, 841.89, 1)!;
    expect(a4.backgroundImage.split("linear-gradient").length - 1).toBe(4);
    expect(a4.backgroundImage).toMatch(/^linear-gradient\(to right, rgba\(21,101,192,\.28\) 1px, transparent 1px\)/);
    const sizes = a4.backgroundSize.split(", ").map((s) => s.split(" ").map(parseFloat));
    const tenMm = (10 * 72) / 25.4;
    const fiveMm = tenMm / 2;
    expect(sizes[0][0]).toBeCloseTo((tenMm / 595.28) * 100, 5);
    expect(sizes[1][1]).toBeCloseTo((tenMm / 841.89) * 100, 5);
    expect(sizes[2][0]).toBeCloseTo((fiveMm / 595.28) * 100, 5);
    expect(sizes[3]).toEqual([100, expect.closeTo((fiveMm / 841.89) * 100, 5)]);
    expect(gridBackground(0, 595.28, 841.89, 1)).toBeNull();
  });
});
