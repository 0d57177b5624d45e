// The pointer handling of the measure tools and the tools themselves: each position is placed (drawing
// snap, Shift, grid), the snap marker and live readout follow the pointer, and a finished measurement
// is committed as a measured Line, PolyLine or Polygon (or, when calibrating, handed to calibration).
import {
  PdfAnnotationLineEnding,
  PdfAnnotationSubtype,
  uuidV4,
  type PdfAnnotationObject,
  type PdfLineAnnoObject,
  type PdfPolygonAnnoObject,
  type PdfPolylineAnnoObject,
  type Position,
} from "@embedpdf/models";
import { patching, type AnnotationTool, type HandlerContext, type HandlerFactory, type TransformContext } from "@embedpdf/plugin-annotation";
import { toolScore } from "../annotations/tools";
import { remeasured } from "./MeasureView";
import { buildMeasurement, newMeasureData, type Translate } from "./measurement";
import { clampToPage } from "../annotations/own/pointer";
import { DistanceGesture, PathGesture, placePoint, SNAP_PX, type GestureResult } from "./pointer";
import type { MeasurePrefs } from "./scales";
import type { MeasureSession } from "./session";
import { MEASURE_COLOR, pathLength, type MeasureKind, type MeasureScale, type Point } from "./values";

export interface MeasureToolDeps {
  session: MeasureSession;
  prefs(): MeasurePrefs;
  /** The grid step in points, 0 without grid snapping. */
  gridStep(): number;
  scaleOf(documentId: string, pageIndex: number): MeasureScale | null;
  /** The calibrate tool's measured length, in points, and the window rows its line spans (client y). */
  calibrate(documentId: string, pageIndex: number, lengthPt: number, rows?: ClientRows): void;
  /** Switches the document's tool off (the calibrate tool after its one use). */
  endTool?(documentId: string): void;
  t: Translate;
}

interface ModifierKeys {
  altKey?: boolean;
  shiftKey?: boolean;
}

interface ToolStyle {
  strokeWidth: number;
  strokeColor: string;
  opacity: number;
  custom: Record<string, unknown>;
}

type Context = HandlerContext<PdfAnnotationObject>;
type MeasuredObject = PdfLineAnnoObject | PdfPolylineAnnoObject | PdfPolygonAnnoObject;

const SUBTYPE: Record<MeasureKind, PdfAnnotationSubtype> = {
  distance: PdfAnnotationSubtype.LINE,
  perimeter: PdfAnnotationSubtype.POLYLINE,
  area: PdfAnnotationSubtype.POLYGON,
  angle: PdfAnnotationSubtype.POLYLINE,
};

function styleOf(context: Context): ToolStyle {
  const d = (context.getTool()?.defaults ?? {}) as Partial<PdfLineAnnoObject> & { custom?: Record<string, unknown> };
  return { strokeWidth: d.strokeWidth ?? 1, strokeColor: d.strokeColor ?? MEASURE_COLOR, opacity: d.opacity ?? 1, custom: d.custom ?? {} };
}

/** The measurement of a kind for its points, as committed or previewed. */
export function measureAnnotation(deps: MeasureToolDeps, kind: MeasureKind, documentId: string, pageIndex: number, points: Point[], style: ToolStyle): MeasuredObject {
  const data = newMeasureData(kind, deps.scaleOf(documentId, pageIndex), deps.prefs());
  const built = buildMeasurement(data, points, style.strokeWidth, deps.t);
  const endings = { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.None };
  const shape =
    kind === "distance" ? { linePoints: { start: points[0], end: points[1] }, lineEndings: endings } : kind === "area" ? { vertices: points } : { vertices: points, lineEndings: endings };
  return {
    type: SUBTYPE[kind],
    id: uuidV4(),
    pageIndex,
    created: new Date(),
    rect: { origin: { x: built.rect.x, y: built.rect.y }, size: { width: built.rect.width, height: built.rect.height } },
    ...shape,
    strokeColor: style.strokeColor,
    color: style.strokeColor,
    strokeWidth: style.strokeWidth,
    opacity: style.opacity,
    flags: ["print"],
    contents: built.contents,
    custom: { ...style.custom, tvMeasure: built.data },
  } as MeasuredObject;
}

// What every measure handler shares: the document measured, placing a pointer position (the snap
// marker follows it), the preview with its live readout, and clearing both.
function measureSurface(deps: MeasureToolDeps, context: Context, kind: MeasureKind, readout: (text: string) => string = (text) => text) {
  const documentId = () => deps.session.store.getState().activeDocument ?? "";
  return {
    documentId,
    place(pos: Position, evt: ModifierKeys, last: Point | null): Point {
      const doc = documentId();
      const placed = placePoint(pos, {
        pageWidth: context.pageSize.width,
        pageHeight: context.pageSize.height,
        zoom: context.scale,
        geometry: deps.prefs().snap ? deps.session.geometry(doc, context.pageIndex) : null,
        alt: evt.altKey === true,
        shift: evt.shiftKey === true,
        last,
        gridStep: deps.gridStep(),
      });
      const probe = placed.loading ? { ...clampToPage(pos, context.pageSize.width, context.pageSize.height), radius: SNAP_PX / context.scale } : undefined;
      deps.session.showMarker({ documentId: doc, pageIndex: context.pageIndex, hit: placed.hit, loading: placed.loading, probe });
      return placed.point;
    },
    preview(points: Point[]): void {
      const a = measureAnnotation(deps, kind, documentId(), context.pageIndex, points, styleOf(context));
      context.onPreview({ type: a.type, bounds: a.rect, data: a } as Parameters<Context["onPreview"]>[0]);
      deps.session.setReadout(readout((a.custom as { tvMeasure: { text: string } }).tvMeasure.text));
    },
    clear(): void {
      context.onPreview(null);
      deps.session.finish();
    },
    /** The pointer left the page: its marker goes, a measurement being drawn stays. */
    hideMarker(): void {
      const marker = deps.session.store.getState().marker;
      if (marker?.pageIndex === context.pageIndex) deps.session.showMarker(null);
    },
    commit(points: Point[]): void {
      context.onCommit(measureAnnotation(deps, kind, documentId(), context.pageIndex, points, styleOf(context)));
    },
  };
}

/** The rows of the window, top and bottom in client pixels, that a line just drawn spans. */
export interface ClientRows {
  top: number;
  bottom: number;
}

export function distanceFactory(deps: MeasureToolDeps, calibrating: boolean): HandlerFactory<PdfAnnotationObject> {
  return {
    annotationType: PdfAnnotationSubtype.LINE,
    create(context) {
      const gesture = new DistanceGesture();
      const surface = measureSurface(deps, context, "distance", calibrating ? (value) => deps.t("company038.calibrateLive", { value }) : undefined);
      const screen = (p: Point) => ({ x: p.x * context.scale, y: p.y * context.scale });
      let calibration: (() => void) | null = null;
      // The pointer's rows over the gesture, so the calibration dialog can keep clear of the line.
      let rows: number[] = [];
      const finish = (result: GestureResult) => {
        if (!result.done) return;
        surface.clear();
        if (!result.points) return;
        const length = pathLength(result.points);
        if (calibrating) {
          if (length <= 1) return;
          const doc = surface.documentId();
          // One use: the tool goes first, so that calibration may pick the next one.
          const span = rows.length ? { top: Math.min(...rows), bottom: Math.max(...rows) } : undefined;
          calibration = () => {
            deps.endTool?.(doc);
            deps.calibrate(doc, context.pageIndex, length, span);
          };
          return;
        }
        if (length < 1) return;
        surface.commit(result.points);
      };
      // Calibration waits for the gesture's last pointer event: with the tool ended earlier, the
      // release and its click would reach the page's selection.
      const calibrateAfterRelease = () => {
        const run = calibration;
        calibration = null;
        if (run) setTimeout(run, 0);
      };
      return {
        onPointerDown(pos, evt) {
          rows = gesture.first ? [...rows, evt.clientY] : [evt.clientY];
          const p = surface.place(pos, evt, gesture.first);
          finish(gesture.press(p, screen(pos)));
          evt.setPointerCapture?.();
        },
        onPointerMove(pos, evt) {
          const end = surface.place(pos, evt, gesture.first);
          if (gesture.first) surface.preview([gesture.first, end]);
        },
        onPointerLeave() {
          surface.hideMarker();
        },
        onPointerUp(pos, evt) {
          rows.push(evt.clientY);
          finish(gesture.release(surface.place(pos, evt, gesture.first), screen(pos)));
          evt.releasePointerCapture?.();
          calibrateAfterRelease();
        },
        onPointerCancel() {
          gesture.cancel();
          calibration = null;
          surface.clear();
        },
        onHandlerActiveEnd() {
          gesture.cancel();
          surface.clear();
        },
      };
    },
  };
}

/** Perimeter, area and angle: a click adds a point; closing, the third angle point, a double or right click or leaving the tool finishes. */
export function pathFactory(deps: MeasureToolDeps, kind: Exclude<MeasureKind, "distance">): HandlerFactory<PdfAnnotationObject> {
  return {
    annotationType: SUBTYPE[kind],
    create(context) {
      const gesture = new PathGesture(kind);
      const surface = measureSurface(deps, context, kind);
      const last = () => gesture.points[gesture.points.length - 1] ?? null;
      const finish = (result: GestureResult) => {
        if (!result.done) return;
        surface.clear();
        if (result.points) surface.commit(result.points);
      };
      return {
        onClick(pos, evt) {
          finish(gesture.click(surface.place(pos, evt, last()), context.scale));
        },
        onPointerMove(pos, evt) {
          const p = surface.place(pos, evt, last());
          if (gesture.points.length) surface.preview([...gesture.points, p]);
        },
        onPointerLeave() {
          surface.hideMarker();
        },
        onDoubleClick() {
          finish(gesture.finish());
        },
        onPointerCancel() {
          gesture.points = [];
          surface.clear();
        },
        onHandlerActiveEnd() {
          finish(gesture.finish());
        },
      };
    },
  };
}

type Patch = (orig: MeasuredObject, ctx: TransformContext<MeasuredObject>) => Partial<MeasuredObject>;

const VIEWER_PATCH: Record<MeasureKind, Patch> = {
  distance: patching.patchLine as Patch,
  perimeter: patching.patchPolyline as Patch,
  area: patching.patchPolygon as Patch,
  angle: patching.patchPolyline as Patch,
};

/** The viewer's own change of the measurement's type, then the measurement recomputed from the result. */
export function measureTransform(kind: MeasureKind): Patch {
  return (orig, ctx) => {
    const changes = VIEWER_PATCH[kind](orig, ctx);
    const again = remeasured({ ...orig, ...changes } as MeasuredObject, orig);
    return { ...changes, custom: again.custom, contents: again.contents, rect: again.rect } as Partial<MeasuredObject>;
  };
}

export const MEASURE_TOOLS: readonly { id: string; name: string; kind: MeasureKind; calibrate?: true }[] = [
  { id: "measureDistance", name: "Measure distance", kind: "distance" },
  { id: "measurePerimeter", name: "Measure perimeter", kind: "perimeter" },
  { id: "measureArea", name: "Measure area", kind: "area" },
  { id: "measureAngle", name: "Measure angle", kind: "angle" },
  { id: "measureCalibrate", name: "Calibrate scale", kind: "distance", calibrate: true },
];

export const MEASURE_TOOL_ID_SET: ReadonlySet<string> = new Set(MEASURE_TOOLS.map((t) => t.id));

/** The measure tools for the viewer's tool list. */
export function measureTools(deps: MeasureToolDeps): AnnotationTool[] {
  return MEASURE_TOOLS.map(({ id, name, kind, calibrate }) => {
    const calibrating = calibrate === true;
    return {
      id,
      name,
      categories: ["annotation"],
      matchScore: (a: PdfAnnotationObject) => toolScore(id, a),
      interaction: { exclusive: false, cursor: "crosshair", isDraggable: true, isResizable: false, isRotatable: false },
      defaults: { type: SUBTYPE[kind], strokeColor: MEASURE_COLOR, color: MEASURE_COLOR, strokeWidth: 1, opacity: 1, custom: { tvMeasure: { kind } } },
      behavior: { deactivateToolAfterCreate: calibrating, selectAfterCreate: false, editAfterCreate: false, useAppearanceStream: false },
      pointerHandler: kind === "distance" ? distanceFactory(deps, calibrating) : pathFactory(deps, kind),
      transform: measureTransform(kind),
    } as unknown as AnnotationTool;
  });
}
