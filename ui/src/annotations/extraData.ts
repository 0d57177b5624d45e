// The editor's extra data of an annotation (the viewer's `custom` object, stored under EPDFCustom).
// The editor reads it only through these predicates.
import { PdfAnnotationSubtype } from "@embedpdf/models";

export interface MeasureData {
  kind: string;
  mmPerPt: number;
  scale?: string;
  unit?: string;
  areaUnit?: string;
  fs?: number;
  text?: string;
  lx?: number;
  ly?: number;
  rot?: number;
  w?: number;
  h?: number;
}

export const BUBBLE_SHAPES = ["roundRect", "rect", "oval", "cloud"] as const;
export type BubbleShape = (typeof BUBBLE_SHAPES)[number];

// The annotation as far as these predicates look at it (the viewer's subtype).
export interface AnnotationLike {
  type?: unknown;
  intent?: unknown;
  custom?: unknown;
}

const FREETEXT = PdfAnnotationSubtype.FREETEXT;

function extra(annotation: AnnotationLike): Record<string, unknown> {
  const c = annotation.custom;
  return typeof c === "object" && c !== null && !Array.isArray(c) ? (c as Record<string, unknown>) : {};
}

function isFreeText(annotation: AnnotationLike): boolean {
  return annotation.type === FREETEXT;
}

export function isOwnText(annotation: AnnotationLike): boolean {
  return isFreeText(annotation) && Object.prototype.hasOwnProperty.call(extra(annotation), "tvFont");
}

function isBubbleShape(value: unknown): value is BubbleShape {
  return typeof value === "string" && (BUBBLE_SHAPES as readonly string[]).includes(value);
}

export function isOwnBubble(annotation: AnnotationLike): boolean {
  return isFreeText(annotation) && annotation.intent === "FreeTextCallout" && isBubbleShape(extra(annotation).tvBubble);
}

export function bubbleShapeOf(annotation: AnnotationLike): BubbleShape {
  const shape = extra(annotation).tvBubble;
  return isBubbleShape(shape) ? shape : "roundRect";
}

export function isStickyTag(annotation: AnnotationLike): boolean {
  return Boolean(extra(annotation).tvTag);
}

export function isOwnLink(annotation: AnnotationLike): boolean {
  return Boolean(extra(annotation).tvLink);
}

export function arrowScaleOf(annotation: AnnotationLike): number {
  const raw = extra(annotation).tvArrow;
  const value = raw === undefined || raw === null || typeof raw === "object" ? NaN : Number(raw);
  return Number.isFinite(value) && value > 0 ? value : 1;
}

export function measureDataOf(annotation: AnnotationLike): MeasureData | undefined {
  const m = extra(annotation).tvMeasure;
  if (typeof m !== "object" || m === null || Array.isArray(m)) return undefined;
  const record = m as Record<string, unknown>;
  return typeof record.kind === "string" && typeof record.mmPerPt === "number" && record.mmPerPt > 0 ? (record as unknown as MeasureData) : undefined;
}
