import { describe, expect, test } from "vitest";
import { buildOcrTextBody } from "../platform/files";
import { normalizeOcrLanguage, ocrRenderScale, parseOcrTsv, pickInstalledLanguage, readOcrLanguage, readSummary } from "./ocrText";

const HEADER = "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext";
const tsv = (...rows: string[]) => [HEADER, ...rows].join("\n");
const page = (w: number, h: number) => `1\t1\t0\t0\t0\t0\t0\t0\t${w}\t${h}\t-1\t`;
const word = (left: number, top: number, width: number, height: number, text: string, conf = 90) => `5\t1\t1\t1\t1\t1\t${left}\t${top}\t${width}\t${height}\t${conf}\t${text}`;

describe("ocrRenderScale", () => {
  test.each([
    ["A4 at 300 dpi", 595, 842, 300 / 72],
    ["a large square page by its pixel count", 3000, 3000, Math.sqrt(16_000_000 / 9_000_000)],
    ["a long strip by its longer side", 100, 5000, 6000 / 5000],
  ])("%s", (_name, w, h, expected) => {
    expect(ocrRenderScale(w, h)).toBeCloseTo(expected, 6);
  });

  test.each([[0, 100], [100, -1], [NaN, 10], [Infinity, 10]])("refuses %s × %s", (w, h) => {
    expect(() => ocrRenderScale(w, h)).toThrow("Invalid OCR page size");
  });
});

describe("parseOcrTsv", () => {
  test("a word on an unrotated page becomes points from the bottom left", () => {
    expect(parseOcrTsv(tsv(page(1000, 1000), word(10, 20, 30, 10, "word")), 1000, 1000, 500, 500, 0)).toEqual([{ text: "word", x: 5, y: 485, width: 15, height: 5 }]);
  });

  test("CR LF lines, and a tab inside a word is kept", () => {
    const out = parseOcrTsv([HEADER, page(100, 100), word(0, 0, 10, 10, "a\tb ")].join("\r\n"), 100, 100, 100, 100, 0);
    expect(out.map((w) => w.text)).toEqual(["a\tb"]);
  });

  test("without a page row the bitmap size counts", () => {
    expect(parseOcrTsv(tsv(word(50, 50, 50, 50, "x")), 100, 100, 100, 100, 0)).toEqual([{ text: "x", x: 50, y: 0, width: 50, height: 50 }]);
  });

  test("a page the engine turned a quarter is turned back onto the bitmap", () => {
    // The engine recognised a 200 x 100 picture turned from the 100 x 200 bitmap: the word's box comes
    // back standing upright, inside the bitmap.
    const [w] = parseOcrTsv(tsv(page(200, 100), word(0, 0, 100, 50, "turned")), 100, 200, 100, 200, Math.PI / 2);
    expect(w.width).toBeCloseTo(50, 6);
    expect(w.height).toBeCloseTo(100, 6);
    expect([0, 50]).toContain(Math.round(w.x));
    expect([0, 100]).toContain(Math.round(w.y));
  });

  test.each([
    ["an empty text", word(0, 0, 10, 10, "  ")],
    ["a negative confidence", word(0, 0, 10, 10, "x", -1)],
    ["no width", word(0, 0, 0, 10, "x")],
    ["a negative left", word(-1, 0, 10, 10, "x")],
    ["beyond the right edge", word(95, 0, 10, 10, "x")],
    ["beyond the bottom", word(0, 95, 10, 10, "x")],
    ["a number that is no number", "5\t1\t1\t1\t1\t1\tx\t0\t10\t10\t90\tword"],
    ["too few columns", "5\t1\t1\t1\t1\t1\t0\t0\t10\t10\t90"],
    ["another level", "4\t1\t1\t1\t1\t0\t0\t0\t10\t10\t90\tline"],
  ])("skips a row with %s", (_name, row) => {
    expect(parseOcrTsv(tsv(page(100, 100), row), 100, 100, 100, 100, 0)).toEqual([]);
  });

  test("a word reaching one pixel over the edge stays, clipped to the bitmap", () => {
    const [w] = parseOcrTsv(tsv(page(100, 100), word(91, 0, 10, 10, "edge")), 100, 100, 100, 100, 0);
    expect(w.x + w.width).toBeCloseTo(100, 6);
  });
});

describe("languages", () => {
  test.each([
    ["mn", "auto"],
    ["auto", "auto"],
    ["en", "en"],
    ["ja", "ja"],
    ["fr", null],
    [null, null],
    ["", null],
  ])("stored %s reads as %s", (stored, expected) => {
    expect(normalizeOcrLanguage(stored)).toBe(expected);
  });

  test("a storage that throws reads as nothing", () => {
    const storage = {
      getItem: () => {
        throw new Error("denied");
      },
    } as unknown as Storage;
    expect(readOcrLanguage(storage)).toBeNull();
  });

  test.each([
    [["en-US", "ja-JP"], "ja-JP"],
    [["ja"], "ja"],
    [["JA_jp"], "JA_jp"],
    [["en-US"], null],
    [[], null],
  ])("installed %j gives %s for ja", (installed, expected) => {
    expect(pickInstalledLanguage("ja", installed)).toBe(expected);
  });
});

describe("buildOcrTextBody", () => {
  test("the length of the JSON, little-endian, then the JSON and the PDF", () => {
    const pages = [{ pageIndex: 0, rotation: 0, words: [{ text: "日本", x: 1, y: 2, width: 3, height: 4 }] }];
    const body = buildOcrTextBody(new Uint8Array([37, 80]), pages);
    const json = new TextEncoder().encode(JSON.stringify(pages));
    expect([...body.subarray(0, 4)]).toEqual([json.byteLength & 0xff, json.byteLength >> 8, 0, 0]);
    expect(new TextDecoder().decode(body.subarray(4, 4 + json.byteLength))).toBe(JSON.stringify(pages));
    expect([...body.subarray(4 + json.byteLength)]).toEqual([37, 80]);
  });

  test("a layer above 16 MiB is refused", () => {
    const words = [{ text: "x".repeat(16 * 1024 * 1024), x: 0, y: 0, width: 1, height: 1 }];
    expect(() => buildOcrTextBody(new Uint8Array(0), [{ pageIndex: 0, rotation: 0, words }])).toThrow("OCR text layer is too large");
  });
});

test("a report read from the back end", () => {
  expect(readSummary({ pages: [{ pageIndex: 1, skippedHasText: true, words: 0, chars: 0 }], totalWords: 0 })).toEqual({
    pages: [{ pageIndex: 1, skippedHasText: true, words: 0, chars: 0 }],
    totalWords: 0,
  });
});
