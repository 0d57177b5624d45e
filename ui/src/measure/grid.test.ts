import { describe, expect, it } from "vitest";
import { GRID_KEY, gridDragOffset, gridLevels, readGrid, snapStep, snapToGrid } from "./grid";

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
});
