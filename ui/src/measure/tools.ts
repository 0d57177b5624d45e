// The pointer handling of the distance and calibrate tools: each position is placed (drawing snap,
// Shift, grid), the snap marker and live readout follow the pointer, and a finished distance is
// committed as a measured Line (or handed to calibration).
import { PdfAnnotationLineEnding, PdfAnnotationSubtype, uuidV4, type PdfAnnotationObject, type PdfLineAnnoObject, type Position } from "@embedpdf/models";
import type { HandlerContext, HandlerFactory } from "@embedpdf/plugin-annotation";
import { buildMeasurement, newMeasureData, type Translate } from "./measurement";
import { DistanceGesture, placePoint, type GestureResult } from "./pointer";
import type { MeasurePrefs } from "./scales";
import type { MeasureSession } from "./session";
import { MEASURE_COLOR, pathLength, type MeasureScale, type Point } from "./values";

export interface MeasureToolDeps {
  session: MeasureSession;
  prefs(): MeasurePrefs;
  /** The grid step in points, 0 without grid snapping. */
  gridStep(): number;
  scaleOf(documentId: string, pageIndex: number): MeasureScale | null;
  /** The calibrate tool's measured length, in points. */
  calibrate(documentId: string, pageIndex: number, lengthPt: number): void;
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

function styleOf(context: HandlerContext<PdfAnnotationObject>): ToolStyle {
  const d = (context.getTool()?.defaults ?? {}) as Partial<PdfLineAnnoObject> & { custom?: Record<string, unknown> };
  return { strokeWidth: d.strokeWidth ?? 1, strokeColor: d.strokeColor ?? MEASURE_COLOR, opacity: d.opacity ?? 1, custom: d.custom ?? {} };
}

/** The measured Line for two points, as committed or previewed. */
export function distanceAnnotation(deps: MeasureToolDeps, documentId: string, pageIndex: number, points: Point[], style: ToolStyle): PdfLineAnnoObject {
  const data = newMeasureData("distance", deps.scaleOf(documentId, pageIndex), deps.prefs());
  const built = buildMeasurement(data, points, style.strokeWidth, deps.t);
  return {
    type: PdfAnnotationSubtype.LINE,
    id: uuidV4(),
    pageIndex,
    created: new Date(),
    rect: { origin: { x: built.rect.x, y: built.rect.y }, size: { width: built.rect.width, height: built.rect.height } },
    linePoints: { start: points[0], end: points[1] },
    lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.None },
    strokeColor: style.strokeColor,
    color: style.strokeColor,
    strokeWidth: style.strokeWidth,
    opacity: style.opacity,
    flags: ["print"],
    contents: built.contents,
    custom: { ...style.custom, tvMeasure: built.data },
  } as PdfLineAnnoObject;
}

export function distanceFactory(deps: MeasureToolDeps, calibrating: boolean): HandlerFactory<PdfAnnotationObject> {
  return {
    annotationType: PdfAnnotationSubtype.LINE,
    create(context) {
      const gesture = new DistanceGesture();
      const documentId = () => deps.session.store.getState().activeDocument ?? "";
      const place = (pos: Position, evt: ModifierKeys) => {
        const doc = documentId();
        const placed = placePoint(pos, {
          pageWidth: context.pageSize.width,
          pageHeight: context.pageSize.height,
          zoom: context.scale,
          geometry: deps.prefs().snap ? deps.session.geometry(doc, context.pageIndex) : null,
          alt: evt.altKey === true,
          shift: evt.shiftKey === true,
          last: gesture.first,
          gridStep: deps.gridStep(),
        });
        deps.session.showMarker({ documentId: doc, pageIndex: context.pageIndex, hit: placed.hit, loading: placed.loading });
        return placed.point;
      };
      const screen = (p: Point) => ({ x: p.x * context.scale, y: p.y * context.scale });
      const preview = (end: Point) => {
        const start = gesture.first;
        if (!start) return;
        const a = distanceAnnotation(deps, documentId(), context.pageIndex, [start, end], styleOf(context));
        context.onPreview({ type: PdfAnnotationSubtype.LINE, bounds: a.rect, data: a });
        const text = (a.custom as { tvMeasure: { text: string } }).tvMeasure.text;
        deps.session.setReadout(calibrating ? deps.t("company038.calibrateLive", { value: text }) : text);
      };
      const finish = (result: GestureResult) => {
        if (!result.done) return;
        context.onPreview(null);
        deps.session.finish();
        if (!result.points) return;
        const length = pathLength(result.points);
        if (calibrating) {
          if (length > 1) deps.calibrate(documentId(), context.pageIndex, length);
          return;
        }
        if (length < 1) return;
        context.onCommit(distanceAnnotation(deps, documentId(), context.pageIndex, result.points, styleOf(context)));
      };
      return {
        onPointerDown(pos, evt) {
          const p = place(pos, evt);
          finish(gesture.press(p, screen(pos)));
          evt.setPointerCapture?.();
        },
        onPointerMove(pos, evt) {
          preview(place(pos, evt));
        },
        onPointerUp(pos, evt) {
          finish(gesture.release(place(pos, evt), screen(pos)));
          evt.releasePointerCapture?.();
        },
        onPointerCancel() {
          gesture.cancel();
          context.onPreview(null);
          deps.session.finish();
        },
      };
    },
  };
}
