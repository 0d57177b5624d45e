import { PdfAnnotationSubtype as T } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { commentEntries, measureEntries, pageMarks, typeLabelKey, type TrackedLike } from "./annotationList";

let serial = 0;
function note(type: number, pageIndex: number, top: number, extra: Partial<TrackedLike["object"]> = {}, commitState = "synced"): TrackedLike {
  serial += 1;
  return {
    commitState,
    object: { id: `a${serial}`, type, pageIndex, rect: { origin: { x: 10, y: top }, size: { width: 20, height: 10 } }, ...extra },
  };
}

const tag = (page: number, text: string) => note(T.FREETEXT, page, 50, { contents: text, custom: { tvTag: true } });

describe("thumbnail marks", () => {
  test("a page with five sticky tags shows the count and three tag labels; empty text stays empty", () => {
    const list = [tag(0, "  first  "), tag(0, ""), tag(0, "third"), tag(0, "fourth"), tag(0, "fifth")];
    const marks = pageMarks(list).get(0)!;
    expect(marks.count).toBe(5);
    expect(marks.tags).toEqual([
      { text: "first", full: "  first  " },
      { text: "", full: "" },
      { text: "third", full: "third" },
    ]);
  });

  test("links, deleted and unlisted annotations never count", () => {
    const list = [
      note(T.HIGHLIGHT, 1, 10),
      note(T.INK, 1, 10),
      note(T.LINK, 1, 10, { custom: { tvLink: true } }),
      note(T.LINK, 1, 10),
      note(T.SQUARE, 1, 10, {}, "deleted"),
      note(T.POPUP, 1, 10),
      note(T.WIDGET, 2, 10),
    ];
    const marks = pageMarks(list);
    expect(marks.get(1)).toEqual({ count: 2, tags: [] });
    expect(marks.has(2)).toBe(false);
  });
});

describe("annotation list", () => {
  test("by page, then from the largest top to the smallest; own links only; tags named as tags", () => {
    const a = note(T.HIGHLIGHT, 1, 100, { author: "Sato", contents: "later page" });
    const b = note(T.SQUARE, 0, 200);
    const c = note(T.TEXT, 0, 700);
    const foreignLink = note(T.LINK, 0, 300);
    const ownLink = note(T.LINK, 0, 400, { custom: { tvLink: true } });
    const sticky = tag(0, "tag");
    const gone = note(T.INK, 0, 500, {}, "deleted");
    const entries = commentEntries([a, b, c, foreignLink, ownLink, sticky, gone]);
    expect(entries.map((e) => [e.id, e.labelKey])).toEqual([
      [c.object.id, "viewer.note"],
      [ownLink.object.id, "updates.link"],
      [b.object.id, "viewer.rectangle"],
      [sticky.object.id, "updates.sticky"],
      [a.object.id, "viewer.highlight"],
    ]);
    expect(entries[4]).toMatchObject({ author: "Sato", contents: "later page", pageIndex: 1 });
  });

  test.each([
    [T.TEXT, "viewer.note"],
    [T.FREETEXT, "viewer.textTool"],
    [T.UNDERLINE, "viewer.underline"],
    [T.STRIKEOUT, "viewer.strikeout"],
    [T.SQUIGGLY, "viewer.squiggly"],
    [T.CIRCLE, "viewer.ellipse"],
    [T.LINE, "viewer.line"],
    [T.POLYGON, "viewer.polygon"],
    [T.POLYLINE, "viewer.polyline"],
    [T.STAMP, "viewer.stamp"],
    [T.CARET, undefined],
  ])("kind %s is labelled %s", (type, key) => {
    expect(typeLabelKey(note(type, 0, 0).object)).toBe(key);
  });
});

describe("measurement list", () => {
  const measure = (kind: string) => ({ tvMeasure: { kind, mmPerPt: 0.35277777777777775, scale: "1:1", text: "1 mm" } });
  test("measurements with two points or more, by page, top and left", () => {
    const p = { x: 0, y: 0 };
    const line = note(T.LINE, 1, 30, { custom: measure("distance"), linePoints: { start: p, end: p } });
    const area = note(T.POLYGON, 0, 30, { custom: measure("area"), vertices: [p, p, p] });
    const left = note(T.POLYLINE, 0, 30, { custom: measure("perimeter"), vertices: [p, p], rect: { origin: { x: 1, y: 30 }, size: { width: 1, height: 1 } } });
    const onePoint = note(T.POLYLINE, 0, 5, { custom: measure("perimeter"), vertices: [p] });
    const plainLine = note(T.LINE, 0, 5, { linePoints: { start: p, end: p } });
    const deleted = note(T.LINE, 0, 5, { custom: measure("distance"), linePoints: { start: p, end: p } }, "deleted");
    expect(measureEntries([line, area, left, onePoint, plainLine, deleted]).map((e) => e.id)).toEqual([left.object.id, area.object.id, line.object.id]);
  });
});
