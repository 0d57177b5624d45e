import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { memoryStorage } from "../testing/memoryStorage";
import { addCustomColor, CUSTOM_COLORS_KEY, dashKeyOf, dashPatch, highlightOpacity, readCustomColors, readNoteFontSize, removeCustomColor, selectValues } from "./styles";

const DASHED = PdfAnnotationBorderStyle.DASHED;
const SOLID = PdfAnnotationBorderStyle.SOLID;

describe("highlightOpacity", () => {
  test.each([
    ["#000000", 0.25],
    ["#FFCD45", 1],
    ["ffcd45", 1],
    ["#1565c0", 0.41],
    ["red", 1],
    ["#12345", 1],
  ])("%s → %s", (color, opacity) => {
    expect(highlightOpacity(color)).toBe(opacity);
  });
});

describe("dash patterns", () => {
  test.each([
    ["dashed", 3, { strokeStyle: DASHED, strokeDashArray: [12, 6] }],
    ["dotted", 0.5, { strokeStyle: DASHED, strokeDashArray: [1, 1.5] }],
    ["dashDot", 2, { strokeStyle: DASHED, strokeDashArray: [12, 4, 2, 4] }],
    ["dotted", 1.5, { strokeStyle: DASHED, strokeDashArray: [1.5, 2.25] }],
    ["solid", 3, { strokeStyle: SOLID, strokeDashArray: [] }],
    ["wavy", 3, { strokeStyle: SOLID, strokeDashArray: [] }],
  ])("dashPatch(%s, %s)", (key, width, patch) => {
    expect(dashPatch(key, width)).toEqual(patch);
  });

  test.each([
    [{ strokeStyle: DASHED, strokeDashArray: [3, 3], strokeWidth: 3 }, "dotted"],
    [{ strokeStyle: DASHED, strokeDashArray: [4, 2], strokeWidth: 2 }, "dashed"],
    [{ strokeStyle: DASHED, strokeDashArray: [6, 2, 1, 2], strokeWidth: 1 }, "dashDot"],
    [{ strokeStyle: DASHED, strokeDashArray: [1, 1.5] }, "dotted"],
    [{ strokeStyle: SOLID, strokeDashArray: [4, 2] }, "solid"],
    [{}, "solid"],
  ])("dashKeyOf(%o) is %s", (style, key) => {
    expect(dashKeyOf(style)).toBe(key);
  });

  test.each(["dashed", "dotted", "dashDot", "solid"])("%s reads back at every width", (key) => {
    for (const width of [0.5, 1, 2, 3, 5, 8]) expect(dashKeyOf({ ...dashPatch(key, width), strokeWidth: width })).toBe(key);
  });
});

test.each([
  [[1, 2, 3, 5, 8], 4, false, [1, 2, 3, 4, 5, 8]],
  [[1, 2, 3, 5, 8], 2, false, [1, 2, 3, 5, 8]],
  [[1, 0.75, 0.5, 0.25], 0.6, true, [1, 0.75, 0.6, 0.5, 0.25]],
  [[1, 2], undefined, false, [1, 2]],
])("selectValues(%o, %s)", (list, current, descending, values) => {
  expect(selectValues(list, current, descending)).toEqual(values);
});

describe("custom colours", () => {
  test("newest first, a fifth drops the oldest, an existing one moves to the front", () => {
    const storage = memoryStorage();
    for (const c of ["#111111", "#222222", "#333333", "#444444"]) addCustomColor(c, storage);
    expect(addCustomColor("#abcdef", storage)).toEqual(["#ABCDEF", "#444444", "#333333", "#222222"]);
    expect(addCustomColor("#333333", storage)).toEqual(["#333333", "#ABCDEF", "#444444", "#222222"]);
    expect(JSON.parse(storage.getItem(CUSTOM_COLORS_KEY)!)).toEqual(["#333333", "#ABCDEF", "#444444", "#222222"]);
    expect(removeCustomColor("#ABCDEF", storage)).toEqual(["#333333", "#444444", "#222222"]);
  });

  test.each([["not json"], ['{"a":1}'], ['["#12", 5, "#ABCDEF", "#abcdef"]']])("a stored %s keeps only well-formed colours", (raw) => {
    const storage = memoryStorage();
    storage.setItem(CUSTOM_COLORS_KEY, raw);
    expect(readCustomColors(storage)).toEqual(raw.includes("#ABCDEF") ? ["#ABCDEF"] : []);
  });
});

test.each([
  [null, 12],
  ["16", 16],
  ["abc", 12],
  ["", 12],
])("the note font size stored as %s reads %s", (raw, size) => {
  const storage = memoryStorage();
  if (raw !== null) storage.setItem("tavlendo.noteFontSize", raw);
  expect(readNoteFontSize(storage)).toBe(size);
});
