import { PdfAnnotationSubtype } from "@embedpdf/models";
import { describe, expect, it } from "vitest";
import { copyTable, listRows } from "./measureList";

const tracked = (id: string, pageIndex: number, x: number, y: number, commitState = "synced", measured = true) => ({
  commitState,
  object: {
    id,
    type: PdfAnnotationSubtype.LINE,
    pageIndex,
    rect: { origin: { x, y }, size: { width: 10, height: 10 } },
    linePoints: { start: { x, y }, end: { x: x + 10, y } },
    custom: measured ? { tvMeasure: { kind: "distance", mmPerPt: 1, scale: "1:1" } } : {},
  },
});

const t = (key: string, v?: Record<string, string | number>) => `${key}:${JSON.stringify(v)}`;

describe("measure list", () => {
  it("lists live measurements by page, top, then left, with their points", () => {
    const rows = listRows([
      tracked("late", 1, 0, 0),
      tracked("right", 0, 50, 20),
      tracked("gone", 0, 0, 0, "deleted"),
      tracked("plain", 0, 0, 0, "synced", false),
      tracked("left", 0, 10, 20),
      tracked("top", 0, 90, 5),
    ]);
    expect(rows.map((r) => r.id)).toEqual(["top", "left", "right", "late"]);
    expect(rows[1].points).toEqual([
      { x: 10, y: 20 },
      { x: 20, y: 20 },
    ]);
  });

  it("says how many measurements were copied, or why the copy failed", async () => {
    const written: string[] = [];
    expect(await copyTable("a\tb", 3, async (text) => void written.push(text), t)).toEqual({ text: 'company038.tableCopied:{"count":3}', kind: "success" });
    expect(written).toEqual(["a\tb"]);
    const refused = await copyTable("a", 1, () => Promise.reject(new DOMException("Document is not focused", "NotAllowedError")), t);
    expect(refused).toEqual({ text: 'company038.tableFailed:{"error":"Document is not focused"}', kind: "error" });
  });
});
