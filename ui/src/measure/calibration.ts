// The answer of the calibration dialog: the real length of the line just measured.
import type { ClientRows } from "./tools";
import { calibratedScale, isNonPositiveLength, parseLength, type LengthUnit, type MeasureScale } from "./values";

/** The page's new scale, or null when the answer is not a length (the dialog shows its error). */
export function calibrationScale(answer: string, unit: LengthUnit, measuredPt: number): MeasureScale | null {
  const mm = parseLength(answer, unit);
  if (mm === null || !(measuredPt > 1)) return null;
  return calibratedScale(mm, measuredPt);
}

/** The dialog's error for an answer that gives no scale: a length of 0 or less is read but refused. */
export function calibrationError(answer: string): "company038.lengthNotPositive" | "company038.invalidLength" {
  return isNonPositiveLength(answer) ? "company038.lengthNotPositive" : "company038.invalidLength";
}

/** Where the calibration dialog sits: in the half of the window away from the line just drawn (the
 * drawing's own line stays in sight while its length is typed); centred when the line is not known. */
export function calibrationDialogPlace(rows: ClientRows | undefined, windowHeight: number): "top" | "bottom" | "centre" {
  if (!rows) return "centre";
  return (rows.top + rows.bottom) / 2 < windowHeight / 2 ? "bottom" : "top";
}
