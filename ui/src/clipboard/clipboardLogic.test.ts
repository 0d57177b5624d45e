import { describe, expect, test } from "vitest";
import {
  CLIPBOARD_TYPE,
  ClipboardMarker,
  clampOffset,
  dropPoint,
  imageRect,
  isOwnClipboard,
  movedObject,
  pasteOffset,
  placeCopies,
  prepareImage,
  snapshotScale,
  type ClipboardDataLike,
  type ImageCodec,
} from "./clipboardLogic";

const box = (x: number, y: number, w: number, h: number) => ({ origin: { x, y }, size: { width: w, height: h } });

function data(entries: Record<string, string>): ClipboardDataLike & { written: Record<string, string> } {
  const written: Record<string, string> = {};
  return {
    types: Object.keys(entries),
    getData: (type) => entries[type] ?? "",
    setData: (type, value) => void (written[type] = value),
    written,
  };
}

function marker() {
  const timers: (() => void)[] = [];
  const writes: string[] = [];
  let n = 0;
  const m = new ClipboardMarker({
    newToken: () => `token-${++n}`,
    markerText: (count) => `(marker ${count})`,
    writeText: async (text) => void writes.push(text),
    setTimeout: (fn) => timers.push(fn),
  });
  return { m, timers, writes };
}

describe("the clipboard marker", () => {
  test("a copy event after prepare carries the token and the marker text", () => {
    const { m } = marker();
    m.prepare(2);
    const event = data({});
    expect(m.onCopyEvent(event)).toBe(true);
    expect(event.written).toEqual({ [CLIPBOARD_TYPE]: "token-1", "text/plain": "(marker 2)" });
    expect(m.pending).toBe(false);
    // A second copy event (the user copies text) is not ours.
    expect(m.onCopyEvent(data({}))).toBe(false);
  });

  test("without a copy event the marker is written as plain text after 500 ms", async () => {
    const { m, timers, writes } = marker();
    m.prepare(3);
    timers[0]();
    await Promise.resolve();
    await Promise.resolve();
    expect(writes).toEqual(["(marker 3)"]);
    expect(m.remembered).toBe("(marker 3)");
    expect(m.onCopyEvent(data({}))).toBe(false);
  });

  const state = (token: string, pending: boolean, remembered: string | null) => ({ token, pending, remembered });
  test.each([
    ["nothing copied", state("t", false, null), false, data({ [CLIPBOARD_TYPE]: "t" }), false],
    ["our token", state("t", false, null), true, data({ [CLIPBOARD_TYPE]: "t", "text/plain": "x" }), true],
    ["another window's token", state("t", false, null), true, data({ [CLIPBOARD_TYPE]: "u" }), false],
    ["the remembered marker text", state("t", false, "(m)"), true, data({ "text/plain": "(m)" }), true],
    ["text of another program", state("t", false, "(m)"), true, data({ "text/plain": "hello" }), false],
    ["text while the marker is pending", state("t", true, null), true, data({ "text/plain": "hello" }), "undecided"],
    ["nothing while pending", state("t", true, null), true, null, "undecided"],
    ["an image of another program", state("t", false, null), true, data({ Files: "" }), false],
  ])("isOwnClipboard: %s", (_, m, hasItems, clip, expected) => {
    expect(isOwnClipboard(m, hasItems, clip)).toBe(expected);
  });
});

describe("pasting copies", () => {
  test("three pastes onto the source page move 12, 24 and 36 pt; elsewhere they keep their place", () => {
    let counter = 0;
    const offsets: number[] = [];
    for (let i = 0; i < 3; i++) {
      const p = pasteOffset(counter, true, true);
      offsets.push(p.offset);
      counter = p.counter;
    }
    expect(offsets).toEqual([12, 24, 36]);
    expect(pasteOffset(counter, true, false)).toEqual({ offset: 0, counter: 3 });
    expect(pasteOffset(0, false, true)).toEqual({ offset: 0, counter: 0 });
  });

  test.each([
    ["room enough", box(100, 100, 50, 20), 12, { dx: 12, dy: 12 }],
    ["at the right edge", box(560, 100, 50, 20), 12, { dx: -10, dy: 12 }],
    ["at the bottom edge", box(100, 790, 50, 20), 24, { dx: 24, dy: -10 }],
    ["larger than the page keeps its left top", box(-5, 10, 700, 20), 12, { dx: 5, dy: 12 }],
  ])("the offset is clamped to the page: %s", (_, rect, offset, expected) => {
    expect(clampOffset(rect, offset, offset, { width: 600, height: 800 })).toEqual(expected);
  });

  test("every geometry of a copy moves", () => {
    const object = {
      rect: box(10, 10, 20, 20),
      unrotatedRect: box(11, 11, 18, 18),
      segmentRects: [box(10, 10, 5, 5)],
      vertices: [{ x: 1, y: 2 }],
      calloutLine: [{ x: 3, y: 4 }],
      linePoints: { start: { x: 5, y: 6 }, end: { x: 7, y: 8 } },
      inkList: [{ points: [{ x: 9, y: 10 }] }],
      color: "#ff0000",
    };
    expect(movedObject(object, 2, -1)).toEqual({
      rect: box(12, 9, 20, 20),
      unrotatedRect: box(13, 10, 18, 18),
      segmentRects: [box(12, 9, 5, 5)],
      vertices: [{ x: 3, y: 1 }],
      calloutLine: [{ x: 5, y: 3 }],
      linePoints: { start: { x: 7, y: 5 }, end: { x: 9, y: 7 } },
      inkList: [{ points: [{ x: 11, y: 9 }] }],
      color: "#ff0000",
    });
    expect(object.rect).toEqual(box(10, 10, 20, 20));
  });

  test("copies get new ids, the target page and dates, and lose their reply link", () => {
    const now = new Date(2026, 2, 3);
    let n = 0;
    const [copy] = placeCopies([{ id: "a", pageIndex: 0, rect: box(580, 0, 10, 10), inReplyToId: "p", created: new Date(0) }], {
      pageIndex: 2,
      offset: 12,
      page: { width: 600, height: 800 },
      now,
      newId: () => `new-${++n}`,
    });
    expect(copy).toEqual({ id: "new-1", pageIndex: 2, rect: box(590, 12, 10, 10), created: now, modified: now });
  });
});

describe("images", () => {
  function codec(rgbaAlpha: number): ImageCodec & { encoded: string[] } {
    const encoded: string[] = [];
    return {
      encoded,
      decode: async (blob) => ({ width: blob.size > 1_500_000 ? 1200 : 800, height: 600 }),
      redraw: async (_blob, width, height) => ({
        rgba: new Uint8ClampedArray(width * height * 4).fill(rgbaAlpha),
        encode: async (type) => {
          encoded.push(type);
          return new Blob([new Uint8Array(10)], { type });
        },
      }),
    };
  }

  test("a 1 MB PNG is kept byte for byte", async () => {
    const png = new Blob([new Uint8Array(1_000_000)], { type: "image/png" });
    const c = codec(255);
    const out = await prepareImage(png, c);
    expect(out.data).toBe(png);
    expect(c.encoded).toEqual([]);
  });

  test.each([
    ["a 2 MB opaque PNG becomes JPEG", "image/png", 2_000_000, 255, "image/jpeg"],
    ["a 2 MB PNG with transparency stays PNG", "image/png", 2_000_000, 0, "image/png"],
    ["a small opaque JPEG stays JPEG", "image/jpeg", 50_000, 255, "image/jpeg"],
    ["a small BMP becomes PNG", "image/bmp", 50_000, 255, "image/png"],
  ])("%s", async (_, type, size, alpha, expected) => {
    const c = codec(alpha);
    const out = await prepareImage(new Blob([new Uint8Array(size)], { type }), c);
    expect(c.encoded).toEqual([expected]);
    expect(out.mimeType).toBe(expected);
  });

  test("an image that cannot be decoded names the drawing failure", async () => {
    const c = codec(255);
    c.decode = async () => {
      throw new Error("bad");
    };
    await expect(prepareImage(new Blob([new Uint8Array(4)], { type: "image/png" }), c)).rejects.toMatchObject({ key: "viewer.imageDrawFailed" });
  });

  const page = { width: 600, height: 800 };
  test.each([
    ["96 dpi by default", { width: 192, height: 96 }, undefined, null, box(228, 364, 144, 72)],
    ["a diagram at 200 dpi", { width: 400, height: 200 }, 200 / 72, null, box(228, 364, 144, 72)],
    ["the last snapshot's size takes its scale", { width: 500, height: 250 }, undefined, { width: 500, height: 250, pxPerPt: 500 / 144 }, box(228, 364, 144, 72)],
    ["too large shrinks into 80 % of the page", { width: 4000, height: 1000 }, 1, null, box(60, 340, 480, 120)],
  ])("image size: %s", (_, image, ratio, last, expected) => {
    const r = imageRect(image, { x: 300, y: 400 }, page, ratio, last);
    expect(r.origin.x).toBeCloseTo(expected.origin.x);
    expect(r.origin.y).toBeCloseTo(expected.origin.y);
    expect(r.size.width).toBeCloseTo(expected.size.width);
    expect(r.size.height).toBeCloseTo(expected.size.height);
  });

  test("an image near the page's edge stays on the page, and is at least 4 × 4", () => {
    expect(imageRect({ width: 96, height: 96 }, { x: 595, y: 2 }, page, undefined, null)).toEqual(box(528, 0, 72, 72));
    expect(imageRect({ width: 1, height: 1 }, { x: 100, y: 100 }, page, undefined, null).size).toEqual({ width: 4, height: 4 });
  });

  test("snapshots render at 300 dpi, at most 4000 px", () => {
    expect(snapshotScale(100, 50)).toBeCloseTo(300 / 72);
    expect(snapshotScale(2000, 100)).toBe(2);
  });

  test("the drop point is the visible part's centre, else the page's", () => {
    expect(dropPoint(page, box(0, 100, 600, 200), false)).toEqual({ x: 300, y: 200 });
    expect(dropPoint(page, box(0, 100, 600, 200), true)).toEqual({ x: 300, y: 400 });
    expect(dropPoint(page, null, false)).toEqual({ x: 300, y: 400 });
  });
});
