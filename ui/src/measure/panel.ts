// The measurement panel of the selection menu: what it shows of a measurement and the annotation change
// each of its controls makes (the measurement's text, label and rectangle follow the change).
import type { PdfAnnotationObject } from "@embedpdf/models";
import { measureDataOf, type MeasureData } from "../annotations/extraData";
import { asKind, kindName, type Translate } from "./measurement";
import { remeasured } from "./MeasureView";
import { MEASURE_COLOR, type MeasureKind } from "./values";

export type UnitControl = "length" | "area" | null;

/** Which unit select the kind has: areas their area unit, angles none, the others their length unit. */
export function unitControlOf(kind: MeasureKind): UnitControl {
  if (kind === "angle") return null;
  return kind === "area" ? "area" : "length";
}

export interface PanelSummary {
  kind: MeasureKind;
  name: string;
  value: string;
  /** " (scale 1:100)", empty for angles. */
  scaleSuffix: string;
}

export function panelSummary(data: MeasureData, t: Translate): PanelSummary {
  const kind = asKind(data.kind);
  return {
    kind,
    name: kindName(kind, t),
    value: data.text ?? "",
    scaleSuffix: kind === "angle" ? "" : t("company038.scaleSuffix", { scale: data.scale ?? "1:1" }),
  };
}

type MeasureObject = PdfAnnotationObject & { custom?: Record<string, unknown>; strokeWidth?: number; strokeColor?: string };

export type MeasureChange = { tvMeasure: Partial<MeasureData> } | { strokeWidth: number } | { colour: string };

/**
 * The patch for one change of the panel: a `tvMeasure` change merges into the current object; every
 * change recomputes the measurement from the resulting annotation.
 */
export function measurePatch(object: PdfAnnotationObject, change: MeasureChange): Record<string, unknown> {
  if ("colour" in change) return { strokeColor: change.colour, color: change.colour };
  const current = object as MeasureObject;
  const data = measureDataOf(current);
  if (!data) return {};
  const patch: Record<string, unknown> =
    "strokeWidth" in change ? { strokeWidth: change.strokeWidth } : { custom: { ...(current.custom ?? {}), tvMeasure: { ...data, ...change.tvMeasure } } };
  const next = remeasured({ ...current, ...patch } as MeasureObject, current);
  return { ...patch, custom: next.custom, contents: next.contents, rect: next.rect };
}

export function strokeOf(object: PdfAnnotationObject): string {
  return (object as MeasureObject).strokeColor ?? MEASURE_COLOR;
}
