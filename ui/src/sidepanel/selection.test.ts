import { describe, expect, test } from "vitest";
import { clickPage, contextPage, NO_SELECTION, pagesToWorkOn, selectAll, type PageSelection } from "./selection";

const plain = { ctrl: false, shift: false };
const ctrl = { ctrl: true, shift: false };
const shift = { ctrl: false, shift: true };
const both = { ctrl: true, shift: true };

function clicks(...steps: [number, typeof plain][]): PageSelection {
  return steps.reduce((s, [page, keys]) => clickPage(s, page, keys), NO_SELECTION);
}

describe("page selection", () => {
  test.each<[string, [number, typeof plain][], number[]]>([
    ["a click selects just that page", [[3, plain], [1, plain]], [1]],
    ["Ctrl-click adds and removes", [[1, plain], [4, ctrl], [6, ctrl], [4, ctrl]], [1, 6]],
    ["Shift-click from page 2 to page 5 selects 2 to 5", [[1, plain], [4, shift]], [1, 2, 3, 4]],
    ["Shift-click backwards", [[6, plain], [3, shift]], [3, 4, 5, 6]],
    ["Ctrl+Shift-click adds the range to an earlier selection", [[0, plain], [3, ctrl], [5, both]], [0, 3, 4, 5]],
    ["Shift-click without Ctrl replaces the selection", [[0, plain], [3, ctrl], [5, shift]], [3, 4, 5]],
    ["Shift-click with no anchor selects the page", [[2, shift]], [2]],
  ])("%s", (_name, steps, expected) => {
    expect(clicks(...steps).selected).toEqual(expected);
  });

  test("a right click keeps a selection holding the page and replaces one that does not", () => {
    const s = clicks([1, plain], [2, ctrl]);
    expect(contextPage(s, 2)).toBe(s);
    expect(contextPage(s, 5).selected).toEqual([5]);
  });

  test("the pages worked on: the selection below the page count, else the current page", () => {
    expect(pagesToWorkOn(NO_SELECTION, 10, 4)).toEqual([4]);
    expect(pagesToWorkOn({ selected: [7, 2, 12], anchor: 7 }, 10, 0)).toEqual([2, 7]);
    expect(pagesToWorkOn({ selected: [12], anchor: 12 }, 10, 3)).toEqual([3]);
    expect(selectAll(3).selected).toEqual([0, 1, 2]);
    expect(selectAll(0).selected).toEqual([]);
  });
});
