import { describe, expect, test } from "vitest";
import { formatSample, OVERLAY_DEFAULTS, overlayOptions, startNumberOf } from "./overlayOptions";

const MARCH_7 = new Date(2026, 2, 7);

describe("overlayOptions", () => {
  test("the defaults stamp page numbers at the bottom centre", () => {
    expect(overlayOptions(OVERLAY_DEFAULTS, MARCH_7)).toEqual({
      texts: [{ text: "{page} / {total}", align: "center", top: false, kind: "number" }],
      watermark: null,
      fontSize: 10,
      margin: 24,
      startNumber: 1,
      date: "2026/3/7",
    });
  });

  test.each([
    ["bottom-center", { align: "center", top: false }, true],
    ["bottom-right", { align: "right", top: false }, true],
    ["top-right", { align: "right", top: true }, false],
  ] as const)("numbers at %s put the date at the top: %s", (position, numbers, dateOnTop) => {
    const options = overlayOptions({ ...OVERLAY_DEFAULTS, position, date: true }, MARCH_7)!;
    expect(options.texts[0]).toMatchObject(numbers);
    expect(options.texts.at(-1)).toEqual({ text: "{date}", align: "right", top: dateOnTop });
  });

  test("header, footer and watermark in order", () => {
    const options = overlayOptions({ ...OVERLAY_DEFAULTS, position: "none", header: " Head ", footer: "Foot", watermark: "  DRAFT ", opacity: 35 }, MARCH_7)!;
    expect(options.texts).toEqual([
      { text: " Head ", align: "center", top: true },
      { text: "Foot", align: "left", top: false },
    ]);
    expect(options.watermark).toEqual({ text: "DRAFT", fontSize: 64, opacity: 0.35, angle: 45, color: [0.8, 0.1, 0.1] });
  });

  test("a watermark of spaces and nothing else is nothing to add", () => {
    expect(overlayOptions({ ...OVERLAY_DEFAULTS, position: "none", watermark: "   ", header: " " }, MARCH_7)).toBeNull();
  });

  test.each([
    ["0", 1],
    ["", 1],
    ["abc", 1],
    ["-3", 1],
    ["5", 5],
  ])("start number %j is sent as %i", (text, number) => {
    expect(startNumberOf(text)).toBe(number);
  });

  test("formats are shown for page 1 of 10", () => {
    expect(formatSample("{page} / {total}")).toBe("1 / 10");
    expect(formatSample("P.{page}")).toBe("P.1");
  });
});
