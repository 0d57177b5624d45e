// Measured values in real units: the scale's millimetres per point, the value of each kind, its text
// in the chosen unit and the parsing of typed ratios and lengths.

export type MeasureKind = "distance" | "perimeter" | "area" | "angle";
export type LengthUnit = "mm" | "cm" | "m";
export type AreaUnit = "m2" | "cm2" | "mm2";
export interface Point {
  x: number;
  y: number;
}

/** Millimetres per PDF point: a drawing at 1:1. */
export const MM_PER_PT = 25.4 / 72;
export const MEASURE_COLOR = "#1565C0";
export const PRESET_SCALES = [1, 2, 5, 10, 20, 25, 30, 50, 100, 150, 200, 250, 300, 400, 500, 600, 1000, 1200, 1500, 2000, 2500, 3000, 5000];
export const LABEL_FONT_SIZES = [6, 8, 10, 12, 14, 18, 24, 32];
export const STROKE_WIDTHS = [0.5, 1, 2, 3, 5, 8];
export const AREA_SIGNS: Record<AreaUnit, string> = { m2: "㎡", cm2: "㎠", mm2: "㎟" };
export const MAX_RATIO = 100000;

export function pathLength(points: readonly Point[]): number {
  let sum = 0;
  for (let i = 1; i < points.length; i++) sum += Math.hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  return sum;
}

/** The shoelace area of the closed polygon, in square points. */
export function polygonArea(points: readonly Point[]): number {
  if (points.length < 3) return 0;
  let twice = 0;
  for (let i = 0; i < points.length; i++) {
    const a = points[i];
    const b = points[(i + 1) % points.length];
    twice += a.x * b.y - b.x * a.y;
  }
  return Math.abs(twice) / 2;
}

/** The angle at the second point between the arms to the first and the third, 0 to 180 degrees. */
export function angleAt(points: readonly Point[]): number {
  if (points.length < 3) return 0;
  const [p0, p1, p2] = points;
  let a = Math.abs(Math.atan2(p0.y - p1.y, p0.x - p1.x) - Math.atan2(p2.y - p1.y, p2.x - p1.x)) * (180 / Math.PI);
  if (a > 180) a = 360 - a;
  return a;
}

/** The raw value: millimetres for lengths, square millimetres for areas, degrees for angles. */
export function measureValue(kind: MeasureKind, points: readonly Point[], mmPerPt: number): number {
  switch (kind) {
    case "distance":
    case "perimeter":
      return pathLength(points) * mmPerPt;
    case "area":
      return polygonArea(points) * mmPerPt * mmPerPt;
    case "angle":
      return angleAt(points);
  }
}

/** The perimeter of the closed polygon in millimetres. */
export function closedPerimeter(points: readonly Point[], mmPerPt: number): number {
  if (points.length < 2) return 0;
  return (pathLength(points) + Math.hypot(points[0].x - points[points.length - 1].x, points[0].y - points[points.length - 1].y)) * mmPerPt;
}

/** "," between thousands, "." before exactly the given decimals. */
export function formatNumber(value: number, decimals: number, thousands = true): string {
  const fixed = Math.abs(value).toFixed(decimals);
  const [whole, fraction] = fixed.split(".");
  const grouped = thousands ? whole.replace(/\B(?=(\d{3})+(?!\d))/g, ",") : whole;
  const negative = value < 0 && Number(fixed) !== 0;
  return (negative ? "-" : "") + grouped + (fraction === undefined ? "" : "." + fraction);
}

export function formatLength(mm: number, unit: LengthUnit): string {
  if (unit === "m") return `${formatNumber(mm / 1000, 3)} m`;
  if (unit === "cm") return `${formatNumber(mm / 10, 1)} cm`;
  return `${formatNumber(mm, 0)} mm`;
}

/** Decimals for square metres: two, or enough to show the first figures of a very small area. */
export function squareMetreDecimals(v: number): number {
  if (v !== 0 && Math.abs(v) < 0.01) return Math.min(9, Math.max(3, Math.ceil(-Math.log10(Math.abs(v))) + 1));
  return 2;
}

export function formatArea(mm2: number, unit: AreaUnit): string {
  if (unit === "mm2") return `${formatNumber(mm2, 0)} ㎟`;
  if (unit === "cm2") return `${formatNumber(mm2 / 100, 0)} ㎠`;
  const v = mm2 / 1_000_000;
  return `${formatNumber(v, squareMetreDecimals(v))} ㎡`;
}

export function formatAngle(degrees: number): string {
  return `${formatNumber(degrees, 1, false)}°`;
}

export function formatValue(kind: MeasureKind, value: number, unit: LengthUnit, areaUnit: AreaUnit): string {
  if (kind === "angle") return formatAngle(value);
  if (kind === "area") return formatArea(value, areaUnit);
  return formatLength(value, unit);
}

/** A label's number: rounded to three decimals, without trailing zeros. */
export function numberForm(value: number): string {
  const rounded = Math.round(value * 1000) / 1000;
  return String(Number(rounded.toFixed(3)));
}

function normalise(text: string): string {
  return text.normalize("NFKC").replace(/\s+/g, "");
}

const DECIMAL = /^(?:\d+(?:\.\d*)?|\.\d+)$/;

/** N of a typed "1:N", "1/N" or "N"; null when it is not a number in (0, 100000]. */
export function parseRatio(text: string): number | null {
  let body = normalise(text);
  if (body.startsWith("1:") || body.startsWith("1/")) body = body.slice(2);
  if (!DECIMAL.test(body)) return null;
  const n = Number(body);
  return Number.isFinite(n) && n > 0 && n <= MAX_RATIO ? n : null;
}

/** Whether a typed answer is a length written right but not above 0 ("0", "-2m", "0.0 cm"). */
export function isNonPositiveLength(text: string): boolean {
  const body = normalise(text).replace(/,/g, "").toLowerCase();
  const match = /^([-−]?)((?:\d+(?:\.\d*)?|\.\d+))(mm|cm|m)?$/.exec(body);
  return match !== null && (match[1] !== "" || Number(match[2]) === 0);
}

/** A typed length in millimetres ("6m", "600 cm", "1,200"); null when it is not a length above 0. */
export function parseLength(text: string, defaultUnit: LengthUnit): number | null {
  const body = normalise(text).replace(/,/g, "").toLowerCase();
  const match = /^((?:\d+(?:\.\d*)?|\.\d+))(mm|cm|m)?$/.exec(body);
  if (!match) return null;
  const n = Number(match[1]);
  if (!Number.isFinite(n) || n <= 0) return null;
  const unit = (match[2] ?? defaultUnit) as LengthUnit;
  return unit === "m" ? n * 1000 : unit === "cm" ? n * 10 : n;
}

export interface MeasureScale {
  mmPerPt: number;
  label: string;
}

export const UNIT_SCALE: MeasureScale = { mmPerPt: MM_PER_PT, label: "1:1" };

export function ratioScale(n: number): MeasureScale {
  return { mmPerPt: n * MM_PER_PT, label: `1:${numberForm(n)}` };
}

/** The scale that makes a line of the measured points the given real length. */
export function calibratedScale(lengthMm: number, measuredPt: number): MeasureScale {
  const mmPerPt = lengthMm / measuredPt;
  return { mmPerPt, label: `1:${numberForm(Math.round((mmPerPt / MM_PER_PT) * 10) / 10)}` };
}
