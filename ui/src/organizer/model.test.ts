import { describe, expect, test } from "vitest";
import {
  blankItem,
  caption,
  cellBox,
  clickSelection,
  drawnSize,
  fileItems,
  insertionPosition,
  isPending,
  loadedList,
  moveItem,
  removeItems,
  renderScale,
  rotateItems,
  type OrganizerItem,
} from "./model";

const loaded = () => loadedList([{ width: 100, height: 200, rotation: 0 }, { width: 300, height: 400, rotation: 1 }, { width: 500, height: 600, rotation: 7 }]);

describe("the working list", () => {
  test("loaded pages: keys unique for the window, base rotation in degrees", () => {
    const a = loaded();
    const b = loaded();
    expect(new Set([...a, ...b].map((i) => i.key)).size).toBe(6);
    expect(a.map((i) => [i.label, i.baseRotation, i.spec.index])).toEqual([["1", 0, 0], ["2", 90, 1], ["3", 270, 2]]);
    expect(isPending(a, a)).toBe(false);
  });

  test("rotating right four times leaves nothing pending; left once is 270", () => {
    const list = loaded();
    const one = new Set([list[1].key]);
    let working = list;
    for (let i = 0; i < 4; i++) {
      working = rotateItems(working, one, 90);
      expect(isPending(working, list)).toBe(i !== 3);
    }
    expect(rotateItems(list, one, -90)[1].spec.rotate).toBe(270);
  });

  test("moving a page and back leaves nothing pending", () => {
    const list = loaded();
    const moved = moveItem(list, 0, 2);
    expect(moved.map((i) => i.label)).toEqual(["2", "3", "1"]);
    expect(isPending(moved, list)).toBe(true);
    expect(isPending(moveItem(moved, 2, 0), list)).toBe(false);
  });

  test("removing and inserting are pending", () => {
    const list = loaded();
    expect(isPending(removeItems(list, new Set([list[2].key])), list)).toBe(true);
    const withFile = [...list.slice(0, 2), ...fileItems("/x.pdf", 1, () => "x"), list[2]].slice(0, 3);
    expect(isPending(withFile, list)).toBe(true);
  });

  test("insertion goes after the last selected item, else at the end", () => {
    const list = loaded();
    expect(insertionPosition(list, new Set())).toBe(3);
    expect(insertionPosition(list, new Set([list[0].key]))).toBe(1);
    expect(insertionPosition(list, new Set([list[1].key, list[0].key]))).toBe(2);
  });

  test.each([
    ["at the end: the size of the last page", 3, [500, 600]],
    ["after the first", 1, [100, 200]],
    ["at the start: the size of the first page", 0, [100, 200]],
  ])("a blank page %s", (_name, position, [w, h]) => {
    const blank = blankItem(loaded(), position as number, "Blank");
    expect(blank.spec).toEqual({ source: { kind: "blank", width: w, height: h }, index: 0, rotate: 0 });
  });

  test("a blank page in an empty list is A4", () => {
    expect(blankItem([], 0, "Blank")).toMatchObject({ width: 595.28, height: 841.89 });
  });
});

describe("selection by clicks", () => {
  const list = loadedList(Array.from({ length: 6 }, () => ({ width: 1, height: 1, rotation: 0 })));
  const keys = (s: Set<string>) => list.filter((i) => s.has(i.key)).map((i) => Number(i.label));
  test.each([
    ["a plain click selects just that item", [0, 1], 0, 3, { ctrl: false, shift: false }, [4]],
    ["Ctrl toggles an item on", [0, 1], 0, 3, { ctrl: true, shift: false }, [1, 2, 4]],
    ["Ctrl toggles an item off", [0, 1], 0, 1, { ctrl: true, shift: false }, [1]],
    ["Shift selects from the anchor", [4], 1, 4, { ctrl: false, shift: true }, [2, 3, 4, 5]],
    ["Shift backwards", [], 4, 1, { ctrl: false, shift: true }, [2, 3, 4, 5]],
    ["Ctrl+Shift adds the range", [5], 1, 3, { ctrl: true, shift: true }, [2, 3, 4, 6]],
  ])("%s", (_name, before, anchor, clicked, mods, after) => {
    const selected = new Set((before as number[]).map((i) => list[i].key));
    expect(keys(clickSelection(list, selected, list[anchor as number].key, list[clicked as number].key, mods))).toEqual(after);
  });
});

describe("cells", () => {
  const item = (patch: Partial<OrganizerItem>): OrganizerItem => ({ ...loaded()[0], ...patch });
  test("size and turn", () => {
    expect(cellBox(1)).toBe(130);
    expect(cellBox(1.25)).toBe(163);
    expect(drawnSize(item({ width: 100, height: 200 }), 130)).toMatchObject({ width: 65, height: 130 });
    expect(drawnSize(item({ width: 100, height: 200, spec: { source: { kind: "current" }, index: 0, rotate: 90 } }), 130)).toMatchObject({ width: 130, height: 65 });
    expect(drawnSize(item({ width: 100, height: 200, baseRotation: 90, spec: { source: { kind: "current" }, index: 0, rotate: 90 } }), 130)).toMatchObject({ width: 65, height: 130 });
  });

  test.each([
    [0.1, 1, 0.35],
    [0.3, 1, 0.5],
    [0.2, 1, 0.35],
    [0.21, 2, 0.5],
    [1, 2, 2],
    [1, 4, 3],
  ])("render scale of box scale %f at pixel ratio %f", (scale, dpr, expected) => {
    expect(renderScale(scale, dpr)).toBe(expected);
  });

  test("captions", () => {
    const [first] = loaded();
    expect(caption(first, 0)).toBe("1");
    expect(caption(first, 2)).toBe("3（1）");
    expect(caption(fileItems("/a.pdf", 1, () => "a.pdf 1")[0], 0)).toBe("1（a.pdf 1）");
  });
});
