// A measurement's stored data, its rectangle and its contents, computed from its points, scale and units.
import type { MeasureData } from "../annotations/extraData";
import { measureRect, placeLabel, type Rect } from "./label";
import type { MeasurePrefs } from "./scales";
import {
  closedPerimeter,
  formatValue,
  formatLength,
  measureValue,
  UNIT_SCALE,
  type AreaUnit,
  type LengthUnit,
  type MeasureKind,
  type MeasureScale,
  type Point,
} from "./values";

export type Translate = (key: string, values?: Record<string, string | number>) => string;

export interface BuiltMeasurement {
  data: MeasureData;
  rect: Rect;
  contents: string;
}

export function asKind(kind: string): MeasureKind {
  return kind === "perimeter" || kind === "area" || kind === "angle" ? kind : "distance";
}

function asUnit(unit: unknown, fallback: LengthUnit): LengthUnit {
  return unit === "mm" || unit === "cm" || unit === "m" ? unit : fallback;
}

function asAreaUnit(unit: unknown, fallback: AreaUnit): AreaUnit {
  return unit === "m2" || unit === "cm2" || unit === "mm2" ? unit : fallback;
}

/** The name of a kind in the interface language. */
export function kindName(kind: MeasureKind, t: Translate): string {
  return t(`company038.${kind}`);
}

export function measureContents(kind: MeasureKind, points: readonly Point[], data: MeasureData, text: string, t: Translate): string {
  const suffix = t("company038.scaleSuffix", { scale: data.scale ?? "" });
  if (kind === "angle") return `${kindName(kind, t)} ${text}`;
  if (kind === "area") {
    const perimeter = formatLength(closedPerimeter(points, data.mmPerPt), asUnit(data.unit, "mm"));
    return t("company038.areaDescription", { value: text, perimeter }) + suffix;
  }
  return `${kindName(kind, t)} ${text}${suffix}`;
}

/** A new measurement's data from the page's scale (1:1 when it has none) and the preferences. */
export function newMeasureData(kind: MeasureKind, scale: MeasureScale | null, prefs: MeasurePrefs): MeasureData {
  const s = scale ?? UNIT_SCALE;
  return { kind, mmPerPt: s.mmPerPt, scale: s.label, unit: prefs.unit, areaUnit: prefs.areaUnit, fs: prefs.fs };
}

/** Recomputes text, label placement, rectangle and contents for the points and stroke width. */
export function buildMeasurement(previous: MeasureData, points: readonly Point[], width: number, t: Translate): BuiltMeasurement {
  const kind = asKind(previous.kind);
  const unit = asUnit(previous.unit, "mm");
  const areaUnit = asAreaUnit(previous.areaUnit, "m2");
  const fs = typeof previous.fs === "number" && previous.fs > 0 ? previous.fs : 10;
  const text = formatValue(kind, measureValue(kind, points, previous.mmPerPt), unit, areaUnit);
  const box = placeLabel(kind, points, text, fs);
  const p0 = points[0] ?? { x: 0, y: 0 };
  const data: MeasureData = {
    kind,
    mmPerPt: previous.mmPerPt,
    scale: previous.scale ?? UNIT_SCALE.label,
    unit,
    areaUnit,
    fs,
    text,
    lx: box.cx - p0.x,
    ly: box.cy - p0.y,
    rot: box.rot,
    w: box.w,
    h: box.h,
  };
  return { data, rect: measureRect(kind, points, box, width), contents: measureContents(kind, points, data, text, t) };
}
