import { describe, expect, test, vi } from "vitest";
import { dateText, drawDateStamp, fitFontSize, fontOf, STAMPS, type StampContext } from "./stamps";

// A measure that gives each character 1 px per px of font size (so a text of n characters at size s
// is n × s wide).
const perChar = (font: string, text: string) => Number(/(\d+)px/.exec(font)![1]) * [...text].length;

describe("stamp text fitting", () => {
  test.each([
    ["a box label that fits at the start size", "承認", 82, 20, 20],
    ["a three-character label", "確認済", 82, 20, 20],
    ["a longer label steps down", "ABCDEFGHIJ", 82, 20, 8],
    ["a very long user name ends at size 7", "Bartholomew Featherstonehaugh-Cholmondeley", 34, 11, 7],
    ["an empty name keeps the start size", "", 34, 11, 11],
  ])("%s", (_, text, width, start, expected) => {
    expect(fitFontSize(perChar, text, width, start)).toBe(expected);
  });

  test("the measuring font carries the weight, the size and the Japanese faces", () => {
    const measure = vi.fn(perChar);
    fitFontSize(measure, "2026.03.03", 49, 10, 600);
    expect(measure.mock.calls[0][0]).toBe('600 10px "Yu Gothic UI", "Noto Sans JP", Meiryo, sans-serif');
    expect(fontOf(12)).toMatch(/^700 12px /);
  });
});

describe("date stamp", () => {
  test.each([
    [new Date(2026, 2, 3), "2026.03.03"],
    [new Date(2025, 11, 31, 23, 59), "2025.12.31"],
    [new Date(2026, 0, 1, 0, 0), "2026.01.01"],
  ])("%s reads %s", (date, expected) => {
    expect(dateText(date)).toBe(expected);
  });

  test("the seal draws 確認, the date and the user name centred", () => {
    const texts: [string, string, number, number][] = [];
    const ctx: StampContext = {
      font: "",
      fillStyle: "",
      strokeStyle: "",
      lineWidth: 0,
      textAlign: "start",
      textBaseline: "alphabetic",
      measureText: (text: string) => ({ width: perChar(ctx.font, text) }),
      fillText: (text: string, x: number, y: number) => texts.push([text, ctx.font, x, y]),
      beginPath: () => undefined,
      moveTo: () => undefined,
      lineTo: () => undefined,
      arc: () => undefined,
      roundRect: () => undefined,
      stroke: () => undefined,
      scale: () => undefined,
    };
    const date = STAMPS.find((s) => s.kind === "date")!;
    drawDateStamp(ctx, date, new Date(2026, 2, 3), "Bartholomew Featherstonehaugh");
    expect(texts.map(([text, font, x, y]) => [text, /^(\d+) (\d+)px/.exec(font)!.slice(1).join("/"), x, y])).toEqual([
      ["確認", "700/11", 30, 13],
      // 2√703 − 4 ≈ 49.03 wide: ten characters fit at 7 only.
      ["2026.03.03", "600/7", 30, 30.5],
      ["Bartholomew Featherstonehaugh", "700/7", 30, 47],
    ]);
    expect(ctx.strokeStyle).toBe("#d32f2f");
  });

  test("seven stamps in menu order", () => {
    expect(STAMPS.map((s) => s.id)).toEqual(["approved", "confirmed", "check", "rejected", "done", "draft", "date"]);
  });
});
