import { PdfErrorCode } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { isCancelledTask } from "./tasks";

describe("isCancelledTask", () => {
  test.each([
    ["a search stopped when the panel closes", { type: "abort", reason: { code: PdfErrorCode.Cancelled, message: "search stopped" } }, true],
    ["a search replaced by a newer query", { type: "abort", reason: { code: PdfErrorCode.Cancelled, message: "new search" } }, true],
    ["a cancelled rejection", { type: "reject", reason: { code: PdfErrorCode.Cancelled, message: "cancelled" } }, true],
    ["a document that is not loaded", { type: "reject", reason: { code: PdfErrorCode.NotFound, message: "Document not loaded" } }, false],
    ["a thrown error", new Error("boom"), false],
    ["nothing", null, false],
  ])("%s", (_name, failure, cancelled) => {
    expect(isCancelledTask(failure)).toBe(cancelled);
  });
});
