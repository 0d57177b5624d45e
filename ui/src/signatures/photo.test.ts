import { describe, expect, test } from "vitest";
import {
  approxHeightMm,
  initialCrop,
  inkBounds,
  normaliseCrop,
  placementWidthFor,
  removeBackground,
  signatureFromCrop,
  widthFromLabel,
  widthLabel,
  type Pixels,
} from "./photo";

// A photo of paper: a warm gradient from darker at the left to brighter at the right and top to
// bottom, with ink strokes (dark blue) inside x 100…299, y 80…119 and one stray dark pixel.
function photo(): Pixels {
  const width = 400;
  const height = 200;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      const base = 190 + (50 * x) / width + (10 * y) / height;
      data[i] = base;
      data[i + 1] = base - 6;
      data[i + 2] = base - 20;
      data[i + 3] = 255;
    }
  }
  const ink = (x: number, y: number) => {
    const i = (y * width + x) * 4;
    data[i] = 30;
    data[i + 1] = 40;
    data[i + 2] = 90;
  };
  for (let x = 100; x < 300; x++) for (let y = 80; y < 84; y++) ink(x, y);
  for (let x = 100; x < 300; x++) for (let y = 116; y < 120; y++) ink(x, y);
  for (let t = 0; t < 40; t++) for (let w = 0; w < 3; w++) ink(150 + t + w, 80 + t);
  ink(20, 20);
  return { width, height, data };
}

const alphaAt = (img: Pixels, x: number, y: number) => img.data[(y * img.width + x) * 4 + 3];

describe("background removal", () => {
  test("paper becomes transparent and ink stays opaque across the gradient", () => {
    const out = removeBackground(photo(), 0.12);
    for (const [x, y] of [
      [5, 5],
      [395, 195],
      [200, 100],
      [50, 150],
    ]) {
      expect(alphaAt(out, x, y), `paper at ${x},${y}`).toBe(0);
    }
    for (const [x, y] of [
      [100, 80],
      [299, 119],
      [200, 82],
    ]) {
      expect(alphaAt(out, x, y), `ink at ${x},${y}`).toBe(255);
    }
  });

  test("the ink bounds leave out a stray pixel and are padded", () => {
    const out = removeBackground(photo(), 0.12);
    expect(inkBounds(out, 0)).toEqual({ x: 100, y: 80, width: 200, height: 40 });
    // 6 % of 200 is 12 on all sides.
    expect(inkBounds(out, 0.06)).toEqual({ x: 88, y: 68, width: 224, height: 64 });
    expect(initialCrop(photo(), 0.12)).toEqual({ x: 88, y: 68, width: 224, height: 64 });
  });

  test("blank paper holds no ink", () => {
    const blank = photo();
    for (let i = 0; i < blank.data.length; i += 4) blank.data.fill(235, i, i + 3);
    expect(inkBounds(removeBackground(blank, 0.12), 0.02)).toBeNull();
    expect(initialCrop(blank, 0.12)).toEqual({ x: 0, y: 0, width: 400, height: 200 });
    expect(signatureFromCrop(blank, { x: 0, y: 0, width: 400, height: 200 }, 0.12)).toBeNull();
  });

  test("the result is the ink cut out with 2 % padding; a crop below 4 × 4 gives none", () => {
    const result = signatureFromCrop(photo(), { x: 50, y: 40, width: 300, height: 120 }, 0.12);
    expect(result && [result.width, result.height]).toEqual([208, 48]);
    expect(signatureFromCrop(photo(), { x: 150, y: 80, width: 3, height: 30 }, 0.12)).toBeNull();
  });
});

describe("placement width", () => {
  test.each([
    ["square", 100, 100, 18],
    ["just wide of square", 124, 100, 18],
    ["tall", 40, 100, 12],
    ["very tall", 10, 100, 10],
    ["at 0.8", 80, 100, 24],
    ["wide", 300, 100, 45],
    ["very wide", 1000, 100, 60],
    ["at 1.25", 125, 100, 25],
  ])("%s", (_, w, h, expected) => {
    expect(placementWidthFor(w, h)).toBe(expected);
  });

  test("the approximate height follows the result's aspect", () => {
    expect(approxHeightMm(40, { width: 208, height: 48 })).toBe(9);
  });

  test("the label carries the width clamped and to one decimal", () => {
    expect(widthLabel(40)).toBe("幅40mm");
    expect(widthLabel(12.34)).toBe("幅12.3mm");
    expect(widthLabel(500)).toBe("幅200mm");
    expect(widthLabel(1)).toBe("幅5mm");
    expect(widthFromLabel("幅12.3mm")).toBe(12.3);
    expect(widthFromLabel("signature")).toBeNull();
  });

  test("crop boxes are whole pixels, at least 4 × 4, inside the image", () => {
    expect(normaliseCrop({ x: 10.4, y: 20.6, width: -5.2, height: 30 }, 100, 100)).toEqual({ x: 5, y: 21, width: 5, height: 30 });
    expect(normaliseCrop({ x: 98, y: 0, width: 1, height: 1 }, 100, 100)).toEqual({ x: 96, y: 0, width: 4, height: 4 });
    expect(normaliseCrop({ x: -10, y: -10, width: 300, height: 300 }, 100, 80)).toEqual({ x: 0, y: 0, width: 100, height: 80 });
  });
});
