import type { PdfAnnotationObject } from "@embedpdf/models";
import type { HandlerContext } from "@embedpdf/plugin-annotation";
import { describe, expect, it, vi } from "vitest";
import { DEFAULT_PREFS, ScaleStore } from "./scales";
import { MeasureSession } from "./session";
import { distanceFactory, type MeasureToolDeps } from "./tools";
import { ratioScale } from "./values";

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(calibrating = false) {
  const session = new MeasureSession(() => ({ exportBytes: async () => new Uint8Array(), password: () => null, fetch: async () => new Float32Array([10, 10, 200, 10]) }), new ScaleStore(null));
  session.setActiveDocument("doc");
  const deps: MeasureToolDeps = {
    session,
    prefs: () => DEFAULT_PREFS,
    gridStep: () => 0,
    scaleOf: () => ratioScale(100),
    calibrate: vi.fn(),
    t: (key) => key,
  };
  const context = {
    getTool: () => undefined,
    getToolContext: () => undefined,
    pageIndex: 0,
    pageSize: { width: 600, height: 800 },
    pageRotation: 0,
    scale: 1,
    services: {},
    onPreview: vi.fn(),
    onCommit: vi.fn(),
  } as unknown as HandlerContext<PdfAnnotationObject>;
  const handler = distanceFactory(deps, calibrating).create(context);
  const evt = (keys: { altKey?: boolean } = {}) => ({ clientX: 0, clientY: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, target: null, currentTarget: null, ...keys }) as never;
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

  it("measures by two clicks and hands a calibration its length instead of committing", () => {
    const { deps, context, handler, evt } = setup(true);
    handler.onPointerDown?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerUp?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerDown?.({ x: 500, y: 300 }, evt({ altKey: true }), "m");
    expect(deps.calibrate).toHaveBeenCalledWith("doc", 0, 200);
    expect(context.onCommit).not.toHaveBeenCalled();
  });

  it("commits nothing for a distance shorter than a point", () => {
    const { context, handler, evt } = setup();
    handler.onPointerDown?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerUp?.({ x: 300, y: 300 }, evt({ altKey: true }), "m");
    handler.onPointerDown?.({ x: 300.5, y: 300 }, evt({ altKey: true }), "m");
    expect(context.onCommit).not.toHaveBeenCalled();
  });
});
