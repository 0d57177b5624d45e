import { describe, expect, test } from "vitest";
import { buildOcrTextBody, isOpenablePath, joinDefaultPath, splitHandoff, withExtension } from "./files";

function prefixed(meta: string, rest: number[], declared?: number): Uint8Array {
  const json = new TextEncoder().encode(meta);
  const out = new Uint8Array(4 + json.length + rest.length);
  new DataView(out.buffer).setUint32(0, declared ?? json.length, true);
  out.set(json, 4);
  out.set(rest, 4 + json.length);
  return out;
}

describe("splitHandoff", () => {
  test.each([
    ["no answer", null, null],
    ["3 bytes", new Uint8Array([1, 0, 0]), null],
    ["a length beyond the body", prefixed('{"a":1}', [], 100), null],
    ["meta and bytes", prefixed('{"name":"a.pdf"}', [37, 80]), { meta: { name: "a.pdf" }, bytes: new Uint8Array([37, 80]) }],
    ["meta without bytes", prefixed('{"id":"x"}', []), { meta: { id: "x" }, bytes: null }],
  ])("%s", (_, answer, expected) => {
    expect(splitHandoff(answer)).toEqual(expected);
  });
});

describe("buildOcrTextBody", () => {
  test("length, JSON, then the PDF", () => {
    const body = buildOcrTextBody(new Uint8Array([1, 2]), [{ pageIndex: 0 }]);
    const length = new DataView(body.buffer).getUint32(0, true);
    expect(new TextDecoder().decode(body.subarray(4, 4 + length))).toBe('[{"pageIndex":0}]');
    expect(Array.from(body.subarray(4 + length))).toEqual([1, 2]);
    expect(splitHandoff(body)).toEqual({ meta: [{ pageIndex: 0 }], bytes: new Uint8Array([1, 2]) });
  });

  test("pages above 16 MiB of JSON are refused", () => {
    expect(() => buildOcrTextBody(new Uint8Array(0), ["x".repeat(16 * 1024 * 1024)])).toThrow("OCR text layer is too large");
  });
});

describe("paths", () => {
  test.each([
    ["/home/u/a", "pdf", "/home/u/a.pdf"],
    ["/home/u/a.pdf", "pdf", "/home/u/a.pdf"],
    ["/home/u/A.PDF", "pdf", "/home/u/A.PDF"],
    ["/home/u/a.pdf.txt", "pdf", "/home/u/a.pdf.txt.pdf"],
    ["/home/u/s", "json", "/home/u/s.json"],
  ])("withExtension(%s, %s) = %s", (path, ext, expected) => {
    expect(withExtension(path, ext)).toBe(expected);
  });

  test.each([
    ["/home/u/docs", "a.pdf", "/home/u/docs/a.pdf"],
    ["/home/u/docs///", "a.pdf", "/home/u/docs/a.pdf"],
    ["C:/Users/u", "a.pdf", "C:/Users/u/a.pdf"],
    ["C:\\Users\\u\\", "a.pdf", "C:\\Users\\u\\a.pdf"],
    [null, "a.pdf", "a.pdf"],
  ])("joinDefaultPath(%s, %s) = %s", (folder, name, expected) => {
    expect(joinDefaultPath(folder, name)).toBe(expected);
  });

  test.each([
    ["/a/b.PDF", true],
    ["/a/b.xdw", true],
    ["/a/b.XBD", true],
    ["/a/scan.jpe", true],
    ["/a/scan.heic", true],
    ["/a/notes.txt", false],
    ["/a/pdf", false],
    ["/a/.pdf", false],
  ])("isOpenablePath(%s) = %s", (path, expected) => {
    expect(isOpenablePath(path)).toBe(expected);
  });
});
