// The answer of the calibration dialog: the real length of the line just measured.
import { calibratedScale, parseLength, type LengthUnit, type MeasureScale } from "./values";

/** The page's new scale, or null when the answer is not a length (the dialog shows its error). */
export function calibrationScale(answer: string, unit: LengthUnit, measuredPt: number): MeasureScale | null {
  const mm = parseLength(answer, unit);
  if (mm === null || !(measuredPt > 1)) return null;
  return calibratedScale(mm, measuredPt);
}
