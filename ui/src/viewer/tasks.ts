// The viewer's tasks: telling a stopped task from a failed one.
import { PdfErrorCode } from "@embedpdf/models";

// True for a task that was aborted (a search stopped or replaced by a newer one), which is no failure
// to show; false for a real failure.
export function isCancelledTask(failure: unknown): boolean {
  const value = failure as { type?: unknown; reason?: { code?: unknown } } | null;
  return value?.type === "abort" || value?.reason?.code === PdfErrorCode.Cancelled;
}
