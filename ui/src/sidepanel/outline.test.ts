import { PdfActionType, PdfZoomMode, type PdfBookmarkObject, type PdfDestinationObject } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { outlineRows } from "./outline";

const dest = (pageIndex: number) => ({ pageIndex, zoom: { mode: PdfZoomMode.Unknown }, view: [] }) as unknown as PdfDestinationObject;

describe("outline rows", () => {
  test("levels in tree order; destinations, go-to actions, and entries without a page", () => {
    const tree: PdfBookmarkObject[] = [
      {
        title: "Chapter 1",
        target: { type: "destination", destination: dest(0) },
        children: [{ title: "1.1", target: { type: "action", action: { type: PdfActionType.Goto, destination: dest(2) } } }],
      },
      { title: "Web", target: { type: "action", action: { type: PdfActionType.URI, uri: "https://example.com" } } },
      { title: "Nothing" },
    ];
    expect(outlineRows(tree).map((r) => [r.title, r.level, r.pageIndex])).toEqual([
      ["Chapter 1", 0, 0],
      ["1.1", 1, 2],
      ["Web", 0, null],
      ["Nothing", 0, null],
    ]);
  });
});
