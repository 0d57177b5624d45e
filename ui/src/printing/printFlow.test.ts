import { beforeEach, describe, expect, test, vi } from "vitest";
import { dialogStore } from "../dialogs/dialogStore";
import type { DocumentRecord } from "../documents/documentStore";
import { printSelection, printStart, type PrintDeps } from "./printFlow";

function record(patch: Partial<DocumentRecord> = {}): DocumentRecord {
  return {
    id: "d1", name: "a.pdf", path: "/tmp/a.pdf", snapshot: null, dirty: false, pageCount: 10, password: null, saving: false,
    suggestedDir: null, editGeneration: 0, processing: 0, replacing: false, renderRevision: 0, ...patch,
  };
}

function deps(doc: DocumentRecord, overrides: Partial<PrintDeps> = {}) {
  const printed: Uint8Array[] = [];
  const platform = {
    kind: "desktop" as const,
    preparePrint: vi.fn(async (bytes: Uint8Array) => new Uint8Array([...bytes, 1])),
    applyPageOps: vi.fn(async (_bytes: Uint8Array, _pages: unknown, _password: string | null) => new Uint8Array([9])),
    openPrintPreview: vi.fn(async (bytes: Uint8Array) => void printed.push(bytes)),
  };
  const d: PrintDeps = {
    platform,
    record: () => doc,
    exportBytes: async () => new Uint8Array([7]),
    viewerPrintBytes: vi.fn(async () => new Uint8Array([5])),
    flushPending: async () => true,
    ...overrides,
  };
  return { d, platform, printed };
}

const lastToast = () => dialogStore.getState().toasts.at(-1);

beforeEach(() => dialogStore.setState({ dialogs: [], toasts: [] }));

describe("printStart", () => {
  test.each([
    ["a running operation", record({ processing: 1 }), false, true, "stop"],
    ["printing already", record(), true, true, "stop"],
    ["pending pages that do not apply", record(), false, false, "stop"],
    ["one page", record({ pageCount: 1 }), false, true, "all"],
    ["several pages", record(), false, true, "ask"],
  ])("%s", async (_name, doc, busy, flushes, expected) => {
    const { d } = deps(doc, { flushPending: async () => flushes });
    expect(await printStart(d, "d1", busy)).toBe(expected);
  });

  test("asks to wait while another operation runs", async () => {
    const { d } = deps(record({ processing: 1 }));
    await printStart(d, "d1", false);
    expect(lastToast()).toMatchObject({ kind: "info" });
  });
});

describe("printSelection", () => {
  test("all pages print the prepared bytes as they are", async () => {
    const { d, platform, printed } = deps(record());
    expect(await printSelection(d, "d1", { kind: "all" })).toBe(true);
    expect(platform.applyPageOps).not.toHaveBeenCalled();
    expect(printed).toEqual([new Uint8Array([7, 1])]);
  });

  test("a range composes just those pages in order, unrotated", async () => {
    const { d, platform, printed } = deps(record());
    await printSelection(d, "d1", { kind: "pages", text: "5, 1-2" });
    expect(platform.applyPageOps).toHaveBeenCalledWith(
      new Uint8Array([7, 1]),
      [4, 0, 1].map((index) => ({ source: { kind: "current" }, index, rotate: 0 })),
      null,
    );
    expect(printed).toEqual([new Uint8Array([9])]);
  });

  test("a document with a password goes through the viewer's print preparation", async () => {
    const { d, platform, printed } = deps(record({ password: "pw" }));
    await printSelection(d, "d1", { kind: "pages", text: "2-3" });
    expect(d.viewerPrintBytes).toHaveBeenCalledWith("d1", "2,3");
    expect(platform.preparePrint).not.toHaveBeenCalled();
    expect(printed).toEqual([new Uint8Array([5])]);
  });

  test("a bad range and a failure end in an error toast", async () => {
    const { d, printed } = deps(record());
    expect(await printSelection(d, "d1", { kind: "pages", text: "0" })).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "error" });
    const failing = deps(record(), { exportBytes: async () => Promise.reject(new Error("boom")) });
    expect(await printSelection(failing.d, "d1", { kind: "all" })).toBe(false);
    expect(lastToast()?.text).toContain("boom");
    expect(printed).toEqual([]);
  });
});
