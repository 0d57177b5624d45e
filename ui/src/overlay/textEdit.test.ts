import { describe, expect, test } from "vitest";
import { baselineOf, classifyFontName, sourceFontOf, textEditFontSize, unrotateBox } from "./textEdit";

describe("classifyFontName", () => {
  test.each([
    ["ABCDEF+MS-Mincho-Bold", "minchoBold"],
    ["MS-Mincho", "msmincho"],
    ["MSPGothic", "msgothic"],
    ["MS UI Gothic,Bold", "gothicBold"],
    ["ＭＳ 明朝", "msmincho"],
    ["HGMaruGothicMPRO", "hgmaru"],
    ["HGPSoeiKakugothicUB", "hgsoei"],
    ["BIZ UDPGothic", "udgothic"],
    ["YuMincho-Demibold", "yumincho"],
    ["Meiryo", "meiryo"],
    ["Times-Roman", "mincho"],
    ["DejaVuSerif", "mincho"],
    ["NotoSerifCJKjp-W7", "minchoBold"],
    ["SourceSans-Serif", "gothic"],
    ["Helvetica", "gothic"],
    ["Arial-BoldMT", "gothicBold"],
  ])("%s → %s", (name, key) => {
    expect(classifyFontName(name)).toBe(key);
  });
});

const run = (x: number, y: number, name: string, familyName: string, weight: number, fontSize: number) => ({
  rect: { origin: { x, y }, size: { width: 100, height: 12 } },
  font: { name, familyName, weight },
  fontSize,
});

describe("the source font", () => {
  const bbox = { x: 50, y: 100, width: 200, height: 14 };
  test("the overlapping run nearest the centre; subset prefix dropped; bold from the weight", () => {
    const font = sourceFontOf([run(0, 300, "Far", "", 400, 9), run(60, 101, "ABCDEF+MS-Mincho", "", 700, 11.96), run(140, 101, "", "", 400, 10)], bbox);
    expect(font).toEqual({ family: "MS-Mincho", size: 12, key: "minchoBold" });
  });
  test("a gothic guess from the name is refined by the family name", () => {
    expect(sourceFontOf([run(100, 101, "F1", "Yu Mincho", 400, 10)], bbox)?.key).toBe("yumincho");
  });
  test("no overlapping run: none", () => {
    expect(sourceFontOf([run(0, 300, "X", "", 400, 9)], bbox)).toBeNull();
  });
});

test("the baseline is the median glyph estimate inside the box", () => {
  const glyph = (x: number, y: number, h: number) => ({ origin: { x, y }, size: { width: 5, height: h } });
  const bbox = { x: 0, y: 0, width: 100, height: 20 };
  expect(baselineOf([glyph(1, 2, 10), glyph(10, 0, 10), glyph(20, 4, 10), glyph(500, 0, 10), glyph(30, 0, 0)], bbox)).toBeCloseTo(2 + 10 - 1.2);
  expect(baselineOf([], bbox)).toBeNull();
});

describe("font size", () => {
  const zenkaku = "あ".repeat(20);
  test.each([
    ["twenty full-width characters in 100 pt shrink to 60 %", zenkaku, { x: 0, y: 0, width: 100, height: 14 }, 12, 7.2],
    ["half-width text that fits stays", "abcd", { x: 0, y: 0, width: 100, height: 14 }, 12, 12],
    ["a slight overflow shrinks in proportion", "あ".repeat(10), { x: 0, y: 0, width: 108, height: 14 }, 12, 10.8],
    ["two lines stay", `${zenkaku}\nx`, { x: 0, y: 0, width: 100, height: 14 }, 12, 12],
    ["a tall box counts as several lines", zenkaku, { x: 0, y: 0, width: 100, height: 30 }, 12, 12],
  ])("%s", (_name, text, bbox, size, expected) => {
    expect(textEditFontSize(text, bbox, size)).toBeCloseTo(expected);
  });
});

describe("unrotateBox on a page 600 wide and 800 high unrotated", () => {
  const box = { x: 10, y: 20, width: 100, height: 30 };
  test.each([
    [0, { x: 10, y: 20, width: 100, height: 30 }],
    [1, { x: 20, y: 690, width: 30, height: 100 }],
    [2, { x: 490, y: 750, width: 100, height: 30 }],
    [3, { x: 550, y: 10, width: 30, height: 100 }],
  ])("%i quarter turns", (turns, expected) => {
    expect(unrotateBox(box, turns, 600, 800)).toEqual(expected);
  });
});
