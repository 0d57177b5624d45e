import type { Position, Rect } from "@embedpdf/models";
import { describe, expect, it } from "vitest";
import { installGridDrag, type DraggingPlugin } from "./gridDrag";

const STEP = 10;
const rect = (x: number, y: number): Rect => ({ origin: { x, y }, size: { width: 20, height: 20 } });

// The plug-in's side of a drag: the rectangles at the start and a delta clamped so nothing leaves the
// page's left or top edge.
function fakePlugin(rects: Record<string, Rect>, primaryIds = Object.keys(rects)) {
  const received: Position[] = [];
  const plugin: DraggingPlugin = {
    updateDrag(_documentId, raw) {
      received.push(raw);
      const minX = Math.min(...Object.values(rects).map((r) => r.origin.x));
      const minY = Math.min(...Object.values(rects).map((r) => r.origin.y));
      return { x: Math.max(raw.x, -minX), y: Math.max(raw.y, -minY) };
    },
    getDragState: () => ({ primaryIds, originalRects: new Map(Object.entries(rects)) }),
  };
  return { plugin, received };
}

describe("grid drag", () => {
  it.each([
    ["one annotation", { a: rect(13, 27) }, undefined, { x: 8, y: 4 }, { x: 7, y: 3 }],
    ["a group: the leftmost and topmost corners", { a: rect(13, 47), b: rect(31, 22) }, undefined, { x: 8, y: 4 }, { x: 7, y: 8 }],
    ["an attached link does not count", { a: rect(13, 27), link: rect(2, 2) }, ["a"], { x: 8, y: 4 }, { x: 7, y: 3 }],
    ["clamped by the plug-in at the page edge", { a: rect(13, 27) }, undefined, { x: -40, y: 0 }, { x: -13, y: 3 }],
  ] as const)("%s", (_, rects, primary, raw, result) => {
    const { plugin } = fakePlugin(rects, primary ? [...primary] : undefined);
    installGridDrag(plugin, () => STEP);
    expect(plugin.updateDrag("doc", raw)).toEqual(result);
  });

  it("passes the delta through without snapping, and wraps a plug-in only once", () => {
    let step = 0;
    const { plugin, received } = fakePlugin({ a: rect(13, 27) });
    installGridDrag(plugin, () => step);
    installGridDrag(plugin, () => 100);
    expect(plugin.updateDrag("doc", { x: 8, y: 4 })).toEqual({ x: 8, y: 4 });
    step = STEP;
    plugin.updateDrag("doc", { x: 8, y: 4 });
    expect(received).toEqual([{ x: 8, y: 4 }, { x: 7, y: 3 }]);
  });
});
