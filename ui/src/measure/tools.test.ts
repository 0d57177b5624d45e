import { PdfAnnotationSubtype, type PdfAnnotationObject, type PdfLineAnnoObject } from "@embedpdf/models";
import type { HandlerFactory } from "@embedpdf/plugin-annotation";
import { describe, expect, it, vi } from "vitest";
import { DEFAULT_PREFS, ScaleStore } from "./scales";
import { MeasureSession } from "./session";
import { distanceFactory, measureTools, measureTransform, pathFactory, type MeasureToolDeps } from "./tools";
import { ratioScale } from "./values";
import { fakeHandlerContext } from "../testing/handlerContext";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(calibrating = false, factory?: (deps: MeasureToolDeps) => HandlerFactory<PdfAnnotationObject>) {
  const session = new MeasureSession(() => ({ exportPage: async () => new Uint8Array(), fetch: async () => new Float32Array([10, 10, 200, 10]), fromFile: () => null }), new ScaleStore(null));
  session.setActiveDocument("doc");
  const deps: MeasureToolDeps = {
    session,
    prefs: () => DEFAULT_PREFS,
    gridStep: () => 0,
    scaleOf: () => ratioScale(100),
    calibrate: vi.fn(),
    endTool: vi.fn(),
    t: (key) => key,
  };
  const context = fakeHandlerContext(undefined, { width: 600, height: 800 });
  const handler = (factory ? factory(deps) : distanceFactory(deps, calibrating)).create(context);
  const evt = (keys: { altKey?: boolean; clientY?: number } = {}) => ({ clientX: 0, clientY: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, target: null, currentTarget: null, ...keys }) as never;
  return { session, deps, context, handler, evt };
}

describe("distance tool", () => {
  it("snaps the drag's ends to the drawing and commits a measured line", async () => {
    const { session, context, handler, evt } = setup();
    handler.onPointerMove?.({ x: 300, y: 300 }, evt(), "m");
    expect(session.store.getState().marker?.loading).toBe(true);
    await flush();
    handler.onPointerDown?.({ x: 13, y: 12 }, evt(), "m");
    handler.onPointerMove?.({ x: 60, y: 40 }, evt(), "m");
    expect(session.store.getState().readout).not.toBeNull();
    handler.onPointerUp?.({ x: 108, y: 12 }, evt({ altKey: true }), "m");
    const line = vi.mocked(context.onCommit).mock.calls[0][0] as unknown as { linePoints: unknown; custom: { tvMeasure: { text: string; scale: string } } };
    expect(line.linePoints).toEqual({ start: { x: 10, y: 10 }, end: { x: 108, y: 12 } });
    expect(line.custom.tvMeasure.scale).toBe("1:100");
    expect(session.store.getState()).toMatchObject({ marker: null, readout: null });
  });

  it("measures by two clicks and hands a calibration its length, after the click, instead of committing", async () => {
    const { deps, context, handler, evt } = setup(true);
    handler.onPointerDown?.({ x: 300, y: 300 }, evt({ altKey: true, clientY: 420 }), "m");
    handler.onPointerUp?.({ x: 300, y: 300 }, evt({ altKey: true, clientY: 420 }), "m");
    handler.onPointerDown?.({ x: 500, y: 300 }, evt({ altKey: true, clientY: 400 }), "m");
    // The tool stays until the click's release has gone by, so that the release does not reach the page.
    expect(deps.endTool).not.toHaveBeenCalled();
    handler.onPointerUp?.({ x: 500, y: 300 }, evt({ altKey: true, clientY: 401 }), "m");
    await flush();
    // With the window rows of the line, which the dialog keeps clear of.
    expect(deps.calibrate).toHaveBeenCalledWith("doc", 0, 200, { top: 400, bottom: 420 });
    expect(context.onCommit).not.toHaveBeenCalled();
    // The calibrate tool is used once: it is switched off before calibration picks the next tool.
    expect(vi.mocked(deps.endTool!).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(deps.calibrate).mock.invocationCallOrder[0]);
  });

  it("commits nothing for a distance shorter than a point", () => {
    const { context, handler, evt } = setup();
    handler.onPointerDown?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerUp?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerDown?.({ x: 300.5, y: 300 }, evt({ altKey: true }), "m");
    expect(context.onCommit).not.toHaveBeenCalled();
  });
});

type Step = ["click" | "double" | "leave" | "cancel", number?, number?];

describe("perimeter, area and angle tools", () => {
  const square: Step[] = [["click", 100, 100], ["click", 200, 100], ["click", 200, 200]];
  const cases: { name: string; kind: "perimeter" | "area" | "angle"; steps: Step[]; type?: PdfAnnotationSubtype; vertices?: number; text?: string }[] = [
    { name: "a perimeter ends on a double click", kind: "perimeter", steps: [...square, ["double"]], type: PdfAnnotationSubtype.POLYLINE, vertices: 3, text: "7,056 mm" },
    { name: "a perimeter of two points ends when the tool is left", kind: "perimeter", steps: [...square.slice(0, 2), ["leave"]], type: PdfAnnotationSubtype.POLYLINE, vertices: 2 },
    { name: "a perimeter of one point is dropped", kind: "perimeter", steps: [square[0], ["double"]] },
    { name: "an area closes on a click near its first point", kind: "area", steps: [...square, ["click", 105, 104]], type: PdfAnnotationSubtype.POLYGON, vertices: 3 },
    { name: "a click farther than 8 px from the first point adds a point", kind: "area", steps: [...square, ["click", 109, 100], ["double"]], type: PdfAnnotationSubtype.POLYGON, vertices: 4 },
    { name: "an area of two points is dropped", kind: "area", steps: [...square.slice(0, 2), ["double"]] },
    { name: "a click on the previous point adds nothing", kind: "area", steps: [...square.slice(0, 2), ["click", 200.3, 100], ["leave"]] },
    { name: "an angle ends on its third point", kind: "angle", steps: square, type: PdfAnnotationSubtype.POLYLINE, vertices: 3, text: "90.0°" },
    { name: "an angle of two points is dropped when the tool is left", kind: "angle", steps: [...square.slice(0, 2), ["leave"]] },
    { name: "a cancelled gesture commits nothing", kind: "perimeter", steps: [...square, ["cancel"], ["double"]] },
  ];

  it.each(cases)("$name", ({ kind, steps, type, vertices, text }) => {
    const { context, handler, evt, session } = setup(false, (deps) => pathFactory(deps, kind));
    for (const [step, x = 0, y = 0] of steps) {
      const alt = evt({ altKey: true });
      if (step === "click") handler.onClick?.({ x, y }, alt, "m");
      else if (step === "double") handler.onDoubleClick?.({ x, y }, alt, "m");
      else if (step === "cancel") handler.onPointerCancel?.({ x, y }, alt, "m");
      else handler.onHandlerActiveEnd?.("m");
    }
    const commits = vi.mocked(context.onCommit).mock.calls.map((c) => c[0] as unknown as { type: number; vertices: unknown[]; custom: { tvMeasure: { kind: string; text: string } } });
    if (!type) {
      expect(commits).toEqual([]);
    } else {
      expect(commits).toHaveLength(1);
      expect(commits[0]).toMatchObject({ type, custom: { tvMeasure: { kind } } });
      expect(commits[0].vertices).toHaveLength(vertices!);
      if (text) expect(commits[0].custom.tvMeasure.text).toBe(text);
    }
    expect(session.store.getState()).toMatchObject({ marker: null, readout: null });
  });

  it("takes the marker away when the pointer leaves the page, but keeps the points", () => {
    const { context, handler, evt, session } = setup(false, (deps) => pathFactory(deps, "perimeter"));
    handler.onClick?.({ x: 100, y: 100 }, evt(), "m");
    handler.onPointerMove?.({ x: 150, y: 100 }, evt(), "m");
    expect(session.store.getState().marker).not.toBeNull();
    handler.onPointerLeave?.({ x: 150, y: 100 }, evt(), "m");
    expect(session.store.getState().marker).toBeNull();
    handler.onClick?.({ x: 200, y: 150 }, evt({ altKey: true }), "m");
    handler.onDoubleClick?.({ x: 200, y: 150 }, evt({ altKey: true }), "m");
    expect(vi.mocked(context.onCommit).mock.calls[0][0]).toMatchObject({ vertices: [{ x: 100, y: 100 }, { x: 200, y: 150 }] });
  });

  it("shows the measurement being drawn, with the pointer as its last point", () => {
    const { context, handler, evt, session } = setup(false, (deps) => pathFactory(deps, "angle"));
    handler.onClick?.({ x: 100, y: 100 }, evt({ altKey: true }), "m");
    handler.onClick?.({ x: 200, y: 100 }, evt({ altKey: true }), "m");
    handler.onPointerMove?.({ x: 200, y: 300 }, evt({ altKey: true }), "m");
    expect(session.store.getState().readout).toBe("90.0°");
    expect(vi.mocked(context.onPreview).mock.calls.at(-1)?.[0]).toMatchObject({ type: PdfAnnotationSubtype.POLYLINE, data: { vertices: [{ x: 100, y: 100 }, { x: 200, y: 100 }, { x: 200, y: 300 }] } });
  });
});

describe("measure transform", () => {
  const { deps } = setup();
  const [distance] = measureTools(deps);
  const line = (start: { x: number; y: number }, end: { x: number; y: number }) => {
    const { context, handler, evt } = setup(false, () => distance.pointerHandler as HandlerFactory<PdfAnnotationObject>);
    handler.onPointerDown?.(start, evt({ altKey: true }), "m");
    handler.onPointerUp?.(end, evt({ altKey: true }), "m");
    return vi.mocked(context.onCommit).mock.calls[0][0] as unknown as PdfLineAnnoObject & { custom: { tvMeasure: { text: string; lx: number } } };
  };

  it("moves a measurement with its label and keeps its value", () => {
    const orig = line({ x: 100, y: 100 }, { x: 300, y: 100 });
    const moved = { ...orig.rect, origin: { x: orig.rect.origin.x + 20, y: orig.rect.origin.y + 30 } };
    const patch = measureTransform("distance")(orig, { type: "move", changes: { rect: moved } }) as typeof orig;
    expect(patch.linePoints).toEqual({ start: { x: 120, y: 130 }, end: { x: 320, y: 130 } });
    expect(patch.rect.origin.x).toBeCloseTo(moved.origin.x);
    expect(patch.rect.origin.y).toBeCloseTo(moved.origin.y);
    expect(patch.custom.tvMeasure.text).toBe(orig.custom.tvMeasure.text);
  });

  it("remeasures an edited end point", () => {
    const orig = line({ x: 100, y: 100 }, { x: 300, y: 100 });
    const patch = measureTransform("distance")(orig, { type: "vertex-edit", changes: { linePoints: { start: { x: 100, y: 100 }, end: { x: 100, y: 172 } } } }) as typeof orig;
    // 72 pt at 1:100 is 25.4 mm × 100.
    expect(patch.custom.tvMeasure.text).toBe("2,540 mm");
    expect(patch.contents).toContain("2,540 mm");
  });
});
