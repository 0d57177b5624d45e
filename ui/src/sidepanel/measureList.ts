// The measure list: its rows with their points, and the copy of its table to the system clipboard.
import { measureEntries, type MeasureEntry, type TrackedLike } from "./annotationList";
import type { Translate } from "../measure/measurement";
import { measurePoints, type MeasureRow } from "../measure/table";
import type { Point } from "../measure/values";

export type ListRow = MeasureEntry & MeasureRow;

/** The measurements in page order (page, top, left), each with its points. */
export function listRows(tracked: readonly TrackedLike[]): ListRow[] {
  const byId = new Map(tracked.map((entry) => [entry.object.id, entry.object]));
  return measureEntries(tracked).map((entry) => {
    const object = byId.get(entry.id) as { linePoints?: { start: Point; end: Point }; vertices?: Point[] };
    return { ...entry, points: measurePoints(object) };
  });
}

export interface CopyOutcome {
  text: string;
  kind: "success" | "error";
}

/** Writes the table; the toast says how many measurements went, or why none did. */
export async function copyTable(tsv: string, count: number, writeText: (text: string) => Promise<void>, t: Translate): Promise<CopyOutcome> {
  try {
    await writeText(tsv);
    return { text: t("company038.tableCopied", { count }), kind: "success" };
  } catch (error) {
    // WebKit rejects with a DOMException, which is not always an Error here.
    const message = (error as { message?: unknown } | null)?.message;
    const reason = typeof message === "string" && message ? message : String(error);
    return { text: t("company038.tableFailed", { error: reason }), kind: "error" };
  }
}
