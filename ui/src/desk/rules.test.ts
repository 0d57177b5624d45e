import { describe, expect, test } from "vitest";
import { translate } from "../i18n/i18n";
import {
  cardThumbWidth,
  clickSelection,
  DAY_MS,
  isNew,
  kbText,
  lastSeenTime,
  mergeFileName,
  proposedMergeParams,
  readEntries,
  renameTarget,
  scanEntries,
  sizeText,
  visibleEntries,
  type Entry,
} from "./rules";

const entry = (name: string, kind: Entry["kind"], modifiedMs = 0, size = 0, extra: Partial<Entry> = {}): Entry => ({
  name,
  path: `/d/${name}`,
  kind,
  size,
  modifiedMs,
  cloudOnly: false,
  hidden: false,
  ...extra,
});

// As the back end answers: folders first, then by name.
const listing = [
  entry("Y", "folder", 500),
  entry("z", "folder", 900),
  entry("a.pdf", "pdf", 300, 5_000),
  entry("b.png", "image", 800, 90_000),
  entry("c.xdw", "xdw", 100, 1_000),
  entry("d.pdf", "pdf", 700, 20_000),
  entry("notes.txt", "other", 999, 10),
  entry(".hidden.pdf", "pdf", 999, 10, { hidden: true }),
];
const names = (list: Entry[]) => list.map((e) => e.name);
const en = new Intl.NumberFormat("en");
const format = (value: number, options?: Intl.NumberFormatOptions) => new Intl.NumberFormat("en", options).format(value);

describe("desk listing rules", () => {
  test.each([
    ["name", ["Y", "z", "a.pdf", "b.png", "c.xdw", "d.pdf"]],
    ["date", ["z", "Y", "b.png", "d.pdf", "a.pdf", "c.xdw"]],
    ["size", ["Y", "z", "b.png", "d.pdf", "a.pdf", "c.xdw"]],
    ["kind", ["Y", "z", "a.pdf", "d.pdf", "c.xdw", "b.png"]],
  ] as const)("sorted by %s", (sort, expected) => {
    expect(names(visibleEntries(listing, "", sort))).toEqual(expected);
  });

  test("the filter keeps names containing the text, ignoring letter case", () => {
    expect(names(visibleEntries(listing, " .PDF", "name"))).toEqual(["a.pdf", "d.pdf"]);
  });

  test("malformed listing records are dropped, unknown kinds read as other", () => {
    const read = readEntries([{ name: "a.pdf", path: "/a.pdf", kind: "pdf", size: 3, modifiedMs: 4, cloudOnly: false, hidden: false }, { name: 1 }, null, { name: "x", path: "/x", kind: "tape" }]);
    expect(read.map((e) => [e.name, e.kind, e.size])).toEqual([["a.pdf", "pdf", 3], ["x", "other", 0]]);
    expect(readEntries({})).toEqual([]);
  });

  test.each([
    [0, "1 KB", "1 KB"],
    [400, "1 KB", "1 KB"],
    [1_536, "2 KB", "2 KB"],
    [1_048_575, "1,024 KB", "1,024 KB"],
    [1_048_576, "1.0 MB", "1,024 KB"],
    [5_400_000, "5.1 MB", "5,273 KB"],
  ])("%s bytes: list %s, card %s", (bytes, list, card) => {
    expect(sizeText(bytes, format)).toBe(list);
    expect(kbText(bytes, format)).toBe(card);
    expect(en).toBeTruthy();
  });

  test("dates use the locale's short form; an item without a time shows nothing", async () => {
    const { modifiedText, CARD_DATE } = await import("./rules");
    const at = Date.UTC(2026, 0, 5, 9, 7);
    const fmt = (d: Date, o: Intl.DateTimeFormatOptions) => new Intl.DateTimeFormat("en-US", { ...o, timeZone: "UTC" }).format(d);
    expect(modifiedText(at, fmt)).toBe("1/5/26, 9:07 AM");
    expect(modifiedText(at, fmt, CARD_DATE)).toBe("1/5/2026");
    expect(modifiedText(0, fmt)).toBe("");
  });
});

describe("names", () => {
  test.each([
    [entry("report.pdf", "pdf"), "summary", "summary.pdf"],
    [entry("report.pdf", "pdf"), "summary.PDF", "summary.PDF"],
    [entry("report.pdf", "pdf"), "report.pdf", null],
    [entry("report.pdf", "pdf"), "  ", null],
    [entry("資料", "folder"), "資料2", "資料2"],
    [entry("scan.png", "image"), "photo", "photo"],
  ])("renaming %o to %s gives %s", (e, typed, expected) => {
    expect(renameTarget(e, typed)).toBe(expected);
  });

  test("three PDFs propose the first one's name with count 2", () => {
    const params = proposedMergeParams([entry("見積.pdf", "pdf"), entry("b.pdf", "pdf"), entry("c.pdf", "pdf")]);
    expect(params).toEqual({ name: "見積", count: 2 });
    expect(translate("updates.combinedFile", params)).toBe("見積_ほか2件.pdf");
  });

  test.each([
    ["merged", "merged.pdf"],
    [" merged.Pdf ", "merged.Pdf"],
    ["", null],
  ])("merge name %j gives %j", (typed, expected) => {
    expect(mergeFileName(typed)).toBe(expected);
  });
});

describe("thumbnails and scans", () => {
  test.each([
    [1, 1, 240],
    [2, 1, 240],
    [2, 1.5, 480],
    [4, 1, 480],
    [4, 2, 960],
    [0.5, 2, 240],
  ])("zoom %s at pixel ratio %s asks for width %s", (zoom, ratio, width) => {
    expect(cardThumbWidth(zoom, ratio)).toBe(width);
  });

  test("a folder never seen counts the last 24 hours as new; a seen one from its last look", () => {
    const now = 10 * DAY_MS;
    const since = lastSeenTime({}, "/scan", now);
    expect(since).toBe(now - DAY_MS);
    expect(isNew({ modifiedMs: now - DAY_MS + 1 }, since)).toBe(true);
    expect(isNew({ modifiedMs: now - DAY_MS - 1 }, since)).toBe(false);
    expect(lastSeenTime({ "/scan": 5 }, "/scan", now)).toBe(5);
    expect(lastSeenTime({ "/Scan": 5 }, "/scan", now)).toBe(now - DAY_MS);
  });

  test("the scan panel shows files only, newest first, at most 200", () => {
    const many = Array.from({ length: 250 }, (_, i) => entry(`s${i}.pdf`, "pdf", 1000 + i));
    const shown = scanEntries([...listing, ...many]);
    expect(shown).toHaveLength(200);
    expect(shown[0].name).toBe("s249.pdf");
    expect(shown.every((e) => e.kind !== "folder" && e.kind !== "other" && !e.hidden)).toBe(true);
  });

  test("clicks select one, Ctrl toggles, Shift takes the range in the displayed order", () => {
    const order = ["a", "b", "c", "d"];
    let s = clickSelection(order, new Set(), null, "b", { ctrl: false, shift: false });
    expect([...s.selected]).toEqual(["b"]);
    s = clickSelection(order, s.selected, s.anchor, "d", { ctrl: false, shift: true });
    expect([...s.selected]).toEqual(["b", "c", "d"]);
    s = clickSelection(order, s.selected, s.anchor, "c", { ctrl: true, shift: false });
    expect([...s.selected].sort()).toEqual(["b", "d"]);
    s = clickSelection(order, s.selected, s.anchor, "a", { ctrl: false, shift: true });
    expect([...s.selected]).toEqual(["a", "b", "c"]);
  });
});
