import { describe, expect, it } from "vitest";
import { pageListForPrint, parsePageRange, printPageRangeText } from "./pageRange";

describe("parsePageRange on 10 pages", () => {
  it.each([
    ["1-3, 5", [0, 1, 2, 4]],
    ["3-", [2, 3, 4, 5, 6, 7, 8, 9]],
    ["１－３", [0, 1, 2]],
    ["２ー４、６", [1, 2, 3, 5]],
    ["1〜2；9", [0, 1, 8]],
    ["1,,2", [0, 1]],
    ["5 3 5 1-2", [4, 2, 0, 1]],
    ["  7  ", [6]],
    ["10", [9]],
  ])("%s", (text, expected) => {
    expect(parsePageRange(text, 10)).toEqual(expected);
  });

  it.each([
    ["", { key: "company038.rangeEmpty" }],
    [" ,、 ", { key: "company038.rangeEmpty" }],
    ["a", { key: "company038.rangeInvalid", params: { part: "a" } }],
    ["1-2-3", { key: "company038.rangeInvalid", params: { part: "1-2-3" } }],
    ["-3", { key: "company038.rangeInvalid", params: { part: "-3" } }],
    ["0", { key: "company038.rangeBounds", params: { part: "0", total: 10 } }],
    ["9-11", { key: "company038.rangeBounds", params: { part: "9-11", total: 10 } }],
    ["5-3", { key: "company038.rangeOrder", params: { part: "5-3" } }],
  ])("%j is refused", (text, error) => {
    expect(parsePageRange(text, 10)).toEqual(error);
  });
});

describe("pageListForPrint", () => {
  it.each([
    [{ kind: "all" } as const, 10, null],
    [{ kind: "current", page: 4 } as const, 10, [3]],
    [{ kind: "current", page: 0 } as const, 10, { key: "company038.rangeCurrentUnknown" }],
    [{ kind: "current", page: 11 } as const, 10, { key: "company038.rangeCurrentUnknown" }],
    [{ kind: "pages", text: "1-10" } as const, 10, null],
    [{ kind: "pages", text: "1-" } as const, 10, null],
    [{ kind: "pages", text: "2-10, 1" } as const, 10, [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]],
    [{ kind: "pages", text: "1-3, 5" } as const, 10, [0, 1, 2, 4]],
    [{ kind: "pages", text: "x" } as const, 10, { key: "company038.rangeInvalid", params: { part: "x" } }],
  ])("%j of %i", (selection, total, expected) => {
    expect(pageListForPrint(selection, total)).toEqual(expected);
  });

  it("gives the print request's page text", () => {
    expect(printPageRangeText([0, 1, 2, 4])).toBe("1,2,3,5");
  });
});
