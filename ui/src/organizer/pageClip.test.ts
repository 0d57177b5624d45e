import { describe, expect, test } from "vitest";
import { createPageClipStore, PAGE_CLIP_KEY, PAGE_CLIP_MAX_AGE_MS, pageRangeText, parsePageClip, pasteList, removalList } from "./pageClip";

const NOW = 1_800_000_000_000;
const PATH = "/data/com.tavlendo.desktop/jobs/page-clip-0f8fad5b-d9cb-469f-a165-70867728950e.pdf";
const stored = (value: unknown) => JSON.stringify(value);

describe("parsePageClip", () => {
  test.each([
    ["a fresh clip", stored({ path: PATH, count: 2, from: "a.pdf", at: NOW - 1000 }), { path: PATH, count: 2, from: "a.pdf", at: NOW - 1000 }],
    ["no source name", stored({ path: PATH, count: 1, at: NOW }), { path: PATH, count: 1, from: "", at: NOW }],
    ["just under 20 hours", stored({ path: PATH, count: 1, from: "", at: NOW - PAGE_CLIP_MAX_AGE_MS }), { path: PATH, count: 1, from: "", at: NOW - PAGE_CLIP_MAX_AGE_MS }],
  ])("%s is read", (_name, text, clip) => {
    expect(parsePageClip(text, NOW)).toEqual(clip);
  });

  test.each([
    ["nothing", null],
    ["not JSON", "{"],
    ["older than 20 hours", stored({ path: PATH, count: 1, at: NOW - PAGE_CLIP_MAX_AGE_MS - 1 })],
    ["from the future", stored({ path: PATH, count: 1, at: NOW + 60_000 })],
    ["no pages", stored({ path: PATH, count: 0, at: NOW })],
    ["a count that is no whole number", stored({ path: PATH, count: 1.5, at: NOW })],
    ["no path", stored({ count: 1, at: NOW })],
    ["another file", stored({ path: "/home/u/secret.pdf", count: 1, at: NOW })],
    ["a clip-like name with more after it", stored({ path: PATH + ".pdf", count: 1, at: NOW })],
    ["a name that is no UUID", stored({ path: "/jobs/page-clip-x.pdf", count: 1, at: NOW })],
  ])("%s counts as no clip", (_name, text) => {
    expect(parsePageClip(text as string | null, NOW)).toBeNull();
  });
});

describe("page lists", () => {
  const clip = { path: PATH, count: 2 };
  const file = (index: number) => ({ source: { kind: "file", path: PATH }, index, rotate: 0 });
  const cur = (index: number) => ({ source: { kind: "current" }, index, rotate: 0 });

  test.each([
    [-1, [file(0), file(1), cur(0), cur(1), cur(2)]],
    [0, [cur(0), file(0), file(1), cur(1), cur(2)]],
    [2, [cur(0), cur(1), cur(2), file(0), file(1)]],
    [9, [cur(0), cur(1), cur(2), file(0), file(1)]],
    [-5, [file(0), file(1), cur(0), cur(1), cur(2)]],
  ])("paste after %i of three pages", (after, expected) => {
    expect(pasteList(3, clip, after)).toEqual(expected);
  });

  test("removal keeps the other pages in order", () => {
    expect(removalList(5, [3, 0, 9])).toEqual([cur(1), cur(2), cur(4)]);
  });

  test.each([
    [[], ""],
    [[4], "5"],
    [[2, 0, 1, 4, 4], "1-3, 5"],
    [[0, 2, 4, 5, 6, 9], "1, 3, 5-7, 10"],
  ])("range text of %j", (indices, text) => {
    expect(pageRangeText(indices)).toBe(text);
  });
});

describe("PageClipStore", () => {
  function memory() {
    const data = new Map<string, string>();
    return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
  }

  test("stores through the back end, writes storage and tells subscribers; another window sees it on its storage event", async () => {
    const storage = memory();
    const first = createPageClipStore(storage, async () => PATH, () => NOW);
    const second = createPageClipStore(storage, async () => "", () => NOW + 5);
    expect(second.current()).toBeNull();
    const seen: unknown[] = [];
    second.subscribe((clip) => seen.push(clip));
    const clip = await first.store(new Uint8Array([1]), 3, "a.pdf");
    expect(JSON.parse(storage.data.get(PAGE_CLIP_KEY)!)).toEqual(clip);
    second.onStorage("other.key");
    expect(seen).toEqual([]);
    second.onStorage(PAGE_CLIP_KEY);
    expect(second.current()).toEqual({ path: PATH, count: 3, from: "a.pdf", at: NOW });
    expect(seen).toHaveLength(1);
  });

  test("a storage that refuses the write still leaves the clip in this window", async () => {
    const storage = { getItem: () => null, setItem: () => { throw new Error("full"); } };
    const store = createPageClipStore(storage, async () => PATH, () => NOW);
    await store.store(new Uint8Array([1]), 1, "");
    expect(store.current()?.path).toBe(PATH);
  });
});
