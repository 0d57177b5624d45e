// The answer of the calibration dialog: the real length of the line just measured.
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
