import { describe, expect, test } from "vitest";
import { HANDLE_SIZE, handleOffset, outlineBeyond, THIN_SIDE } from "./selectionHandles";

// The handles are centred on the outline: they reach HANDLE_SIZE / 2 px to either side of it.
const innerReach = (offset: number) => HANDLE_SIZE / 2 - offset;

describe("the outline offset that places the resize handles", () => {
  test.each([
    // [what, box on screen (px), usual offset, offset]
    ["a 12 pt highlighter stroke at 89 %", { width: 196.5, height: 10.7 }, 1, 8],
    ["a vertical stroke", { width: 9, height: 300 }, 1, 8],
    ["a box just below the thin limit", { width: THIN_SIDE - 0.1, height: 200 }, 1, 8],
    ["a box at the thin limit", { width: THIN_SIDE, height: THIN_SIDE }, 1, 1],
    ["an ordinary rectangle", { width: 200, height: 100 }, 1, 1],
    ["a thin group", { width: 400, height: 14 }, 2, 8],
    ["an ordinary group", { width: 400, height: 140 }, 2, 2],
    ["a thin box whose usual offset is already wider", { width: 400, height: 14 }, 10, 10],
  ])("%s", (_what, size, usual, offset) => {
    expect(handleOffset(size, usual)).toBe(offset);
  });

  test("on a thin box no handle reaches into it; on others they stay on the usual outline", () => {
    expect(innerReach(handleOffset({ width: 300, height: 1 }, 1))).toBeLessThan(0);
    expect(innerReach(handleOffset({ width: 300, height: 300 }, 1))).toBe(HANDLE_SIZE / 2 - 1);
  });

  test("a menu below a thin selection moves down by as much as its outline moved out", () => {
    expect(outlineBeyond({ width: 196.5, height: 10.7 })).toBe(7);
    expect(outlineBeyond({ width: 200, height: 100 })).toBe(0);
  });
});
