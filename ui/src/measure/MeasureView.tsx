// A measurement drawn on the page from its points and stored label, over the annotation's rectangle.
import { PdfAnnotationSubtype, type PdfAnnotationObject } from "@embedpdf/models";
import { createRenderer, type AnnotationRendererProps, type BoxedAnnotationRenderer } from "@embedpdf/plugin-annotation/react";
import type { CSSProperties } from "react";
import { measureDataOf } from "../annotations/extraData";
import { translate } from "../i18n/i18n";
import { measureDrawing } from "./drawing";
import { asKind, buildMeasurement } from "./measurement";
import { measurePoints } from "./table";
import { MEASURE_COLOR, type Point } from "./values";

export const LABEL_FONT = "'MS Gothic', 'ＭＳ ゴシック', monospace";

type MeasureObject = PdfAnnotationObject & { linePoints?: { start: Point; end: Point }; vertices?: Point[]; strokeWidth?: number; strokeColor?: string; color?: string; opacity?: number };

export function isMeasurement(a: PdfAnnotationObject): boolean {
  const typed = a.type === PdfAnnotationSubtype.LINE || a.type === PdfAnnotationSubtype.POLYLINE || a.type === PdfAnnotationSubtype.POLYGON;
  return typed && measureDataOf(a) !== undefined;
}

function MeasureView({ currentObject: a, isSelected, scale, onClick }: AnnotationRendererProps<MeasureObject>) {
  const data = measureDataOf(a)!;
  const kind = asKind(data.kind);
  const width = a.strokeWidth ?? 1;
  const origin = a.rect.origin;
  const { width: w, height: h } = a.rect.size;
  const d = measureDrawing(kind, measurePoints(a), data, width);
  const stroke = a.strokeColor ?? MEASURE_COLOR;
  const hitStyle: CSSProperties = { pointerEvents: onClick && !isSelected ? "visibleStroke" : "none", cursor: "pointer" };
  const label = d.label;
  return (
    <svg
      data-tv-measure={kind}
      style={{ position: "absolute", left: 0, top: 0, width: w * scale, height: h * scale, pointerEvents: "none", overflow: "visible", userSelect: "none" }}
      width={w * scale}
      height={h * scale}
      viewBox={`${origin.x} ${origin.y} ${w} ${h}`}
    >
      <path d={d.path} fill="none" stroke="transparent" strokeWidth={Math.max(width, 14 / scale)} style={hitStyle} onPointerDown={onClick} />
      <g opacity={a.opacity ?? 1}>
        {kind === "area" && <path d={d.path} fill={a.color && a.color !== "transparent" ? a.color : stroke} fillOpacity={0.15} stroke="none" />}
        <path d={d.path} fill="none" stroke={stroke} strokeWidth={width} strokeLinejoin="miter" />
        {d.arrowheads.map((p, i) => (
          <path key={`a${i}`} d={p} fill={stroke} stroke="none" />
        ))}
        {d.ticks.map((p, i) => (
          <path key={`t${i}`} d={p} fill="none" stroke={stroke} strokeWidth={width} />
        ))}
        {d.dots.map((dot, i) => (
          <circle key={`d${i}`} {...dot} fill={stroke} />
        ))}
        {d.arc && <path d={d.arc} fill="none" stroke={stroke} strokeWidth={width} />}
        {label && (
          <g
            transform={`rotate(${label.rot} ${label.cx} ${label.cy})`}
            style={{ pointerEvents: onClick && !isSelected ? "visible" : "none", cursor: "pointer" }}
            onPointerDown={onClick}
          >
            <rect x={label.cx - label.w / 2} y={label.cy - label.h / 2} width={label.w} height={label.h} fill="#ffffff" />
            <text x={label.cx} y={label.cy} fontSize={label.fs} fontFamily={LABEL_FONT} fill={stroke} textAnchor="middle" dominantBaseline="central">
              {label.text}
            </text>
          </g>
        )}
      </g>
    </svg>
  );
}

/** Recomputes the measurement after the viewer moved its points or changed its width. */
export function remeasured<T extends MeasureObject>(changed: T, previous: MeasureObject): T {
  const data = measureDataOf(changed) ?? measureDataOf(previous);
  if (!data) return changed;
  const built = buildMeasurement(data, measurePoints(changed), changed.strokeWidth ?? 1, translate);
  const custom = { ...((changed as { custom?: Record<string, unknown> }).custom ?? {}), tvMeasure: built.data };
  return {
    ...changed,
    custom,
    contents: built.contents,
    rect: { origin: { x: built.rect.x, y: built.rect.y }, size: { width: built.rect.width, height: built.rect.height } },
  };
}

export const measureRenderer: BoxedAnnotationRenderer = createRenderer<MeasureObject>({
  id: "tvMeasure",
  matches: (a): a is MeasureObject => isMeasurement(a),
  render: (props) => <MeasureView {...props} />,
  vertexConfig: {
    extractVertices: (a) => measurePoints(a),
    transformAnnotation: (a, v) => remeasured(a.linePoints ? { ...a, linePoints: { start: v[0], end: v[1] } } : { ...a, vertices: v }, a),
  },
  interactionDefaults: { isDraggable: true, isResizable: false, isRotatable: false },
  useAppearanceStream: false,
});
