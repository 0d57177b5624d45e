import { describe, expect, test } from "vitest";
import { chunk, documentStem, folderOf, isImagePath, positiveInteger, sortImagePaths, splitBase, splitPaths } from "./names";

describe("split names", () => {
  test.each([
    ["/d/x_1.pdf", "/d/x"],
    ["/d/x_12.PDF", "/d/x"],
    ["/d/x.pdf", "/d/x"],
    ["/d/x_a.pdf", "/d/x_a"],
    ["/d/x_1_1.pdf", "/d/x_1"],
    ["/d/x", "/d/x"],
  ])("%s gives the base %s", (chosen, base) => {
    expect(splitBase(chosen)).toBe(base);
  });

  test("x_1.pdf never gives x_1_1.pdf", () => {
    expect(splitPaths(splitBase("/d/x_1.pdf"), 3)).toEqual(["/d/x_1.pdf", "/d/x_2.pdf", "/d/x_3.pdf"]);
  });

  test("five items by two: three files, the last with one", () => {
    expect(chunk([1, 2, 3, 4, 5], 2)).toEqual([[1, 2], [3, 4], [5]]);
  });

  test.each([
    ["1", 1],
    [" 2 ", 2],
    ["0", null],
    ["-1", null],
    ["1.5", null],
    ["", null],
    ["x", null],
    ["99999999999999999999", null],
  ])("positiveInteger(%j)", (text, value) => {
    expect(positiveInteger(text)).toBe(value);
  });

  test("stems and folders", () => {
    expect(documentStem("Report.PDF")).toBe("Report");
    expect(documentStem(".pdf")).toBe("document");
    expect(folderOf("/home/u/a.pdf")).toBe("/home/u");
    expect(folderOf(null)).toBeNull();
  });
});

test("images sort by name with numbers by value, letter case ignored", () => {
  expect(sortImagePaths(["/a/img10.png", "/b/IMG2.jpg", "/c/img1.PNG"])).toEqual(["/c/img1.PNG", "/b/IMG2.jpg", "/a/img10.png"]);
  expect(isImagePath("/a/b.HEIC")).toBe(true);
  expect(isImagePath("/a/b.pdf")).toBe(false);
});
