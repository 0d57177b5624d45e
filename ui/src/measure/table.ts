// The measure list's numbers: each measurement's raw value, the totals per kind and the table copied
// for a spreadsheet (tab between cells, CR LF between rows).
import type { MeasureData } from "../annotations/extraData";
import { asKind, kindName, type Translate } from "./measurement";
import type { MeasurePrefs } from "./scales";
import { closedPerimeter, formatArea, formatLength, formatNumber, measureValue, type MeasureKind, type Point } from "./values";

export interface MeasureRow {
  pageIndex: number;
  measure: MeasureData;
  points: Point[];
}

interface PointsLike {
  linePoints?: { start: Point; end: Point };
  vertices?: Point[];
}

/** A measurement's points: a line's two ends or the vertices. */
export function measurePoints(annotation: PointsLike): Point[] {
  if (annotation.linePoints) return [annotation.linePoints.start, annotation.linePoints.end];
  return Array.isArray(annotation.vertices) ? annotation.vertices : [];
}

/** Millimetres, square millimetres or degrees. */
export function rawValue(row: MeasureRow): number {
  return measureValue(asKind(row.measure.kind), row.points, row.measure.mmPerPt);
}

export interface MeasureTotal {
  kind: MeasureKind;
  count: number;
  sum: string;
}

export function measureTotals(rows: readonly MeasureRow[], prefs: MeasurePrefs): MeasureTotal[] {
  const totals: MeasureTotal[] = [];
  for (const kind of ["distance", "perimeter", "area"] as const) {
    const own = rows.filter((r) => asKind(r.measure.kind) === kind);
    if (own.length === 0) continue;
    const sum = own.reduce((s, r) => s + rawValue(r), 0);
    totals.push({ kind, count: own.length, sum: kind === "area" ? formatArea(sum, prefs.areaUnit) : formatLength(sum, prefs.unit) });
  }
  return totals;
}

// Numbers in the table carry no thousands separators, so a spreadsheet reads them as numbers.
function tableValue(kind: MeasureKind, value: number, prefs: MeasurePrefs): [string, string] {
  if (kind === "angle") return [formatNumber(value, 1, false), "°"];
  if (kind === "area") return [formatNumber(value / 1_000_000, 3, false), "㎡"];
  if (prefs.unit === "m") return [formatNumber(value / 1000, 3, false), "m"];
  if (prefs.unit === "cm") return [formatNumber(value / 10, 3, false), "cm"];
  return [formatNumber(value, 0, false), "mm"];
}

export function measureTsv(rows: readonly MeasureRow[], prefs: MeasurePrefs, t: Translate): string {
  const header = ["company038.page", "company038.kind", "company038.value", "company038.unit", "company038.scale", "company038.areaPerimeter"].map((k) => t(k));
  const lines = [header];
  for (const row of rows) {
    const kind = asKind(row.measure.kind);
    const [value, unit] = tableValue(kind, rawValue(row), prefs);
    const perimeter = kind === "area" ? formatLength(closedPerimeter(row.points, row.measure.mmPerPt), prefs.unit) : "";
    lines.push([String(row.pageIndex + 1), kindName(kind, t), value, unit, row.measure.scale ?? "", perimeter]);
  }
  return lines.map((cells) => cells.map((c) => c.replace(/[\t\r\n]+/g, " ")).join("\t")).join("\r\n");
}
