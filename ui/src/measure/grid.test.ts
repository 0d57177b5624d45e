import { describe, expect, it } from "vitest";
import { dragCorner, GRID_KEY, gridPaths, gridDragOffset, gridLevels, parseSpacing, readGrid, snapStep, snapToGrid } from "./grid";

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

  it("draws each level's lines across the page at multiples of its spacing, the strong level first", () => {
    // A4 at 5 mm: the strong 10 mm lines and the fine 5 mm lines.
    const [strong, fine] = gridPaths(5, 595.28, 841.89, 2);
    const half = 0.25; // half a screen pixel at zoom 2
    const tenMm = (10 * 72) / 25.4;
    const lines = (d: string) => [...d.matchAll(/M([\d.]+) ([\d.]+)([VH])([\d.]+)/g)].map((m) => m.slice(1).map((v) => (v === "V" || v === "H" ? v : Number(v))));
    const vertical = (d: string) => lines(d).filter((l) => l[2] === "V");
    const horizontal = (d: string) => lines(d).filter((l) => l[2] === "H");
    expect(strong.color).toBe(STRONG);
    expect(fine.color).toBe(FINE);
    // 210 mm wide: 22 strong lines (0 … 210 mm) and 43 fine ones; 297 mm high: 30 and 60.
    expect([vertical(strong.d).length, horizontal(strong.d).length, vertical(fine.d).length, horizontal(fine.d).length]).toEqual([22, 30, 43, 60]);
    expect(vertical(strong.d)[0]).toEqual([half, 0, "V", 841.89]);
    expect(vertical(strong.d)[21]).toEqual([expect.closeTo(21 * tenMm + half, 3), 0, "V", 841.89]);
    expect(horizontal(fine.d)[59]).toEqual([0, expect.closeTo(59 * (tenMm / 2) + half, 3), "H", 595.28]);
    expect(gridPaths(0, 595.28, 841.89, 1)).toEqual([]);
  });
});
