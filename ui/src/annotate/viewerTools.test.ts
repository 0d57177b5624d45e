import type { PdfAnnotationObject } from "@embedpdf/models";
import type { AnnotationTool, HandlerFactory } from "@embedpdf/plugin-annotation";
import { afterEach, describe, expect, it, vi } from "vitest";
import { measureRuntime } from "../measure/runtime";
import { viewerTools } from "./viewerTools";
import { fakeHandlerContext } from "../testing/handlerContext";

type Pt = { x: number; y: number };
type Rect = { origin: Pt; size: { width: number; height: number } };
type Committed = PdfAnnotationObject & { strokeWidth?: number; linePoints?: { start: Pt; end: Pt }; vertices?: Pt[]; rectangleDifferences?: { left: number; top: number; right: number; bottom: number } };

const STEP = (5 * 72) / 25.4;
const tools = viewerTools() as AnnotationTool[];

function draw(toolId: string, gesture: (h: ReturnType<HandlerFactory<PdfAnnotationObject>["create"]>) => void): Committed {
  const tool = tools.find((t) => t.id === toolId)!;
  const context = fakeHandlerContext(tool, { width: 595, height: 842 });
  gesture(tool.pointerHandler!.create(context));
  expect(context.onCommit).toHaveBeenCalledTimes(1);
  return vi.mocked(context.onCommit).mock.calls[0][0] as Committed;
}

const evt = { clientX: 0, clientY: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, target: null, currentTarget: null } as never;
const drag = (from: Pt, to: Pt) => (h: ReturnType<HandlerFactory<PdfAnnotationObject>["create"]>) => {
  h.onPointerDown?.(from, evt, "m");
  h.onPointerMove?.(to, evt, "m");
  h.onPointerUp?.(to, evt, "m");
};
const clicks = (...points: Pt[]) => (h: ReturnType<HandlerFactory<PdfAnnotationObject>["create"]>) => {
  for (const p of points) h.onClick?.(p, evt, "m");
  h.onDoubleClick?.(points[points.length - 1], evt, "m");
};

// The drawn points of a shape (the rectangle less its padding, the bubble's body, the circle's centre).
function inner(rect: Rect, pad: number): Pt[] {
  return [
    { x: rect.origin.x + pad, y: rect.origin.y + pad },
    { x: rect.origin.x + rect.size.width - pad, y: rect.origin.y + rect.size.height - pad },
  ];
}
const pointsOf: Record<string, (a: Committed) => Pt[]> = {
  square: (a) => inner(a.rect as Rect, (a.strokeWidth ?? 0) / 2),
  circle: (a) => {
    const [p, q] = inner(a.rect as Rect, (a.strokeWidth ?? 0) / 2);
    return [{ x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 }];
  },
  line: (a) => [a.linePoints!.start, a.linePoints!.end],
  lineArrow: (a) => [a.linePoints!.start, a.linePoints!.end],
  polyline: (a) => a.vertices!,
  polygon: (a) => a.vertices!,
  bubble: (a) => {
    const d = a.rectangleDifferences!;
    const r = a.rect as Rect;
    return [
      { x: r.origin.x + d.left, y: r.origin.y + d.top },
      { x: r.origin.x + r.size.width - d.right, y: r.origin.y + r.size.height - d.bottom },
    ];
  },
};

afterEach(() => measureRuntime.setGrid({ mm: 0, snap: false }));

describe("drawing tools on the grid", () => {
  it.each([
    ["square", drag({ x: 20, y: 22 }, { x: 101, y: 61 })],
    ["circle", drag({ x: 150, y: 150 }, { x: 200, y: 180 })],
    ["line", drag({ x: 20, y: 22 }, { x: 101, y: 48 })],
    ["lineArrow", drag({ x: 20, y: 22 }, { x: 101, y: 48 })],
    ["polyline", clicks({ x: 20, y: 22 }, { x: 101, y: 48 }, { x: 130, y: 140 })],
    ["polygon", clicks({ x: 20, y: 22 }, { x: 101, y: 48 }, { x: 130, y: 140 })],
    ["bubble", drag({ x: 20, y: 22 }, { x: 150, y: 100 })],
  ])("%s puts its points on 5 mm steps", (toolId, gesture) => {
    measureRuntime.setGrid({ mm: 5, snap: true });
    const points = pointsOf[toolId](draw(toolId, gesture));
    expect(points.length).toBeGreaterThan(0);
    for (const p of points) {
      expect(p.x / STEP).toBeCloseTo(Math.round(p.x / STEP), 9);
      expect(p.y / STEP).toBeCloseTo(Math.round(p.y / STEP), 9);
    }
  });

  it("the circle's radius reaches the grid point nearest the pointer", () => {
    measureRuntime.setGrid({ mm: 5, snap: true });
    const circle = draw("circle", drag({ x: 150, y: 150 }, { x: 200, y: 180 }));
    // Centre at 11 steps, pointer at (14, 13) steps: the radius is √13 steps, plus half the width.
    expect((circle.rect as Rect).size.width).toBeCloseTo(2 * Math.sqrt(13) * STEP + (circle.strokeWidth ?? 0));
  });

  it.each([
    // The pointer lies 9.8° below the horizontal through the start.
    ["grid snapping on: the grid point, no angle snapping", { mm: 5, snap: true }, { x: 7 * STEP, y: 3 * STEP }],
    ["grid shown without snapping: 45° snapping", { mm: 5, snap: false }, { x: 20 + Math.hypot(81, 14), y: 22 }],
    ["grid off: 45° snapping", { mm: 0, snap: true }, { x: 20 + Math.hypot(81, 14), y: 22 }],
  ])("a line's end with %s", (_, grid, end) => {
    measureRuntime.setGrid(grid);
    const line = draw("line", drag({ x: 20, y: 22 }, { x: 101, y: 36 }));
    expect(line.linePoints!.end.x).toBeCloseTo(end.x);
    expect(line.linePoints!.end.y).toBeCloseTo(end.y);
  });

  it("keeps a grid point past the page edge on the page", () => {
    measureRuntime.setGrid({ mm: 20, snap: true });
    const step = (20 * 72) / 25.4;
    // 842 pt rounds to 15 steps (850 pt), below the page's bottom.
    const line = draw("line", drag({ x: 590, y: 900 }, { x: 10, y: 10 }));
    expect(line.linePoints!.start).toEqual({ x: 10 * step, y: 842 });
  });
});
