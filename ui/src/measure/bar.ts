// What the measure bar decides: the page scales it takes from the measurements already drawn, when the
// scale dialog opens by itself, and the message after a scale is set.
import { measureDataOf } from "../annotations/extraData";
import type { Translate } from "./measurement";
import type { MeasureScale } from "./values";

export const CALIBRATE_TOOL_ID = "measureCalibrate";

interface TrackedMeasure {
  commitState: string;
  object: { pageIndex: number; custom?: unknown };
}

/** Each page's scale as its first measurement (not deleted) records it. */
export function recordedScales(tracked: Iterable<TrackedMeasure>): Map<number, MeasureScale> {
  const out = new Map<number, MeasureScale>();
  for (const { commitState, object } of tracked) {
    if (commitState === "deleted" || out.has(object.pageIndex)) continue;
    const data = measureDataOf(object);
    if (data) out.set(object.pageIndex, { mmPerPt: data.mmPerPt, label: data.scale ?? "1:1" });
  }
  return out;
}

/**
 * The scale dialog opens by itself once per page while the bar stays shown: for a page without a scale,
 * unless the calibrate tool is active.
 */
export class AutoOpen {
  private readonly asked = new Set<number>();

  shouldOpen(pageIndex: number, hasScale: boolean, calibrating: boolean): boolean {
    if (hasScale || calibrating || pageIndex < 0 || this.asked.has(pageIndex)) return false;
    this.asked.add(pageIndex);
    return true;
  }
}

/** "Scale set to 1:100 (p. 3)" or "(all pages)". */
export function scaleSetMessage(t: Translate, scale: MeasureScale, pages: readonly number[]): string {
  const target = pages.length === 1 ? t("company038.pageNumber", { page: pages[0] + 1 }) : t("company038.allPages");
  return t("company038.scaleSet", { scale: scale.label, target });
}
