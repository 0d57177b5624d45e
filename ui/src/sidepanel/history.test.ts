import { afterEach, describe, expect, test, vi } from "vitest";
import { answerDialog, dialogStore } from "../dialogs/dialogStore";
import { createDocumentStore, type DocumentRecord } from "../documents/documentStore";
import { translate } from "../i18n/i18n";
import { NativeError } from "../platform/errors";
import type { PlatformAdapter } from "../platform/types";
import { deleteVersion, historyKey, reasonText, restoreVersion, versionRows, versionSize, versionTime, type VersionRow } from "./history";

const version: VersionRow = { id: "v1", reason: "before_save", size: 2048, createdAt: "2025-03-09 07:41:05" };

function answerNext(choice: boolean): void {
  const stop = dialogStore.subscribe((state) => {
    const first = state.dialogs[0];
    if (!first) return;
    stop();
    queueMicrotask(() => answerDialog(first.id, choice));
  });
}

function setup(platform: Partial<PlatformAdapter>, dirty = false, password: string | null = null) {
  const documents = createDocumentStore();
  documents.add({ id: "d", name: "a.pdf", path: "/docs/a.pdf", snapshot: { stamp: { size: 1, modifiedMs: 1 } }, dirty, pageCount: 1, password, saving: false, suggestedDir: null });
  // As the view's reload does: new content, the patch, not dirty.
  const onRestored = vi.fn(async (id: string, _bytes: Uint8Array, patch: Partial<DocumentRecord>) => documents.replaced(id, { ...patch, dirty: false }));
  return { documents, onRestored, deps: { platform: platform as PlatformAdapter, documents, onRestored } };
}

const toasts = () => dialogStore.getState().toasts.map((t) => [t.kind, t.text]);

afterEach(() => dialogStore.setState({ dialogs: [], toasts: [] }));

describe("restoring a version", () => {
  test("refused while the document has unsaved changes, without asking", async () => {
    const restore = vi.fn();
    const { deps } = setup({ restoreVersion: restore }, true);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(restore).not.toHaveBeenCalled();
    expect(dialogStore.getState().dialogs).toHaveLength(0);
    expect(toasts()).toEqual([["error", translate("viewer.saveBeforeRestore")]]);
  });

  test("confirmed: the file is restored, the record takes the new snapshot and the bytes are reloaded", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const snapshot = { name: "a.pdf", stamp: { size: 3, modifiedMs: 9 } };
    const platform = { restoreVersion: vi.fn(async () => ({ snapshot })), readVersion: vi.fn(async () => bytes) };
    const { deps, documents, onRestored } = setup(platform);
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(true);
    expect(platform.restoreVersion).toHaveBeenCalledWith("v1", null);
    expect(platform.readVersion).toHaveBeenCalledWith("v1");
    expect(onRestored).toHaveBeenCalledWith("d", bytes, { snapshot });
    expect(documents.get("d")).toMatchObject({ snapshot, dirty: false, processing: 0, replacing: false });
    expect(toasts().map(([kind]) => kind)).toEqual(["success"]);
  });

  test("the open document's password goes with the request", async () => {
    const platform = { restoreVersion: vi.fn(async () => ({ snapshot: null })), readVersion: vi.fn(async () => new Uint8Array([1])) };
    const { deps } = setup(platform, false, "secret");
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(true);
    expect(platform.restoreVersion).toHaveBeenCalledWith("v1", "secret");
  });

  test("from the first request the document is guarded and its view replaced: a save answers that it is busy", async () => {
    const seen: unknown[] = [];
    const platform = {
      restoreVersion: vi.fn(async () => {
        const record = documents.get("d")!;
        seen.push({ processing: record.processing, replacing: record.replacing });
        return { snapshot: null };
      }),
      readVersion: vi.fn(async () => new Uint8Array([1])),
    };
    const { deps, documents } = setup(platform);
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(true);
    expect(seen).toEqual([{ processing: 1, replacing: true }]);
  });

  test.each([
    ["a save runs", { saving: true }],
    ["an operation runs", { processing: 1 }],
  ])("refused while %s, without asking", async (_name, patch) => {
    const restore = vi.fn();
    const { deps, documents } = setup({ restoreVersion: restore });
    documents.update("d", patch);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(restore).not.toHaveBeenCalled();
    expect(dialogStore.getState().dialogs).toHaveLength(0);
    expect(toasts()).toEqual([["error", translate("viewer.restoreBusy")]]);
  });

  test("the file restored but its bytes not read: the view, which still differs from the file, is dirty", async () => {
    const snapshot = { name: "a.pdf", stamp: { size: 3, modifiedMs: 9 } };
    const platform = { restoreVersion: vi.fn(async () => ({ snapshot })), readVersion: vi.fn(async () => Promise.reject(new NativeError("Io", "gone"))) };
    const { deps, documents, onRestored } = setup(platform);
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(onRestored).not.toHaveBeenCalled();
    expect(documents.get("d")).toMatchObject({ snapshot, dirty: true, processing: 0, replacing: false });
    expect(toasts()).toEqual([["error", expect.stringContaining("gone")]]);
  });

  test("an edit that still lands during the restore is not reloaded over", async () => {
    const platform = {
      restoreVersion: vi.fn(async () => {
        documents.update("d", { dirty: true });
        return { snapshot: null };
      }),
      readVersion: vi.fn(async () => new Uint8Array([1])),
    };
    const { deps, documents, onRestored } = setup(platform);
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(onRestored).not.toHaveBeenCalled();
    expect(documents.get("d")).toMatchObject({ dirty: true, snapshot: null });
    expect(toasts()).toEqual([["error", translate("viewer.restoreErrorDetail", { error: translate("support.documents.changedDuring") })]]);
  });

  test("cancelled: nothing happens; a failure shows its text and reloads nothing", async () => {
    const platform = { restoreVersion: vi.fn(async () => Promise.reject(new NativeError("Io", "disk gone"))), readVersion: vi.fn() };
    const { deps, onRestored } = setup(platform);
    answerNext(false);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(platform.restoreVersion).not.toHaveBeenCalled();
    answerNext(true);
    expect(await restoreVersion(deps, "d", version)).toBe(false);
    expect(onRestored).not.toHaveBeenCalled();
    expect(toasts()).toEqual([["error", expect.stringContaining("disk gone")]]);
  });
});

describe("deleting a version", () => {
  test("asks first; a failure shows its text", async () => {
    const platform = { deleteVersion: vi.fn(async () => undefined) };
    const { deps } = setup(platform);
    answerNext(false);
    expect(await deleteVersion(deps, version)).toBe(false);
    expect(platform.deleteVersion).not.toHaveBeenCalled();
    answerNext(true);
    expect(await deleteVersion(deps, version)).toBe(true);
    expect(platform.deleteVersion).toHaveBeenCalledWith("v1");
    platform.deleteVersion.mockRejectedValueOnce(new Error("locked"));
    answerNext(true);
    expect(await deleteVersion(deps, version)).toBe(false);
    expect(toasts()).toEqual([["error", expect.stringContaining("locked")]]);
  });
});

describe("version rows", () => {
  test("the stored time is UTC", () => {
    expect(versionTime("2025-03-09 07:41:05")?.toISOString()).toBe("2025-03-09T07:41:05.000Z");
    expect(versionTime("2025-03-09T07:41:05.128Z")?.toISOString()).toBe("2025-03-09T07:41:05.128Z");
    expect(versionTime("yesterday")).toBeNull();
  });

  test("reasons, sizes and the refresh key", () => {
    expect(reasonText("before_save")).not.toBe("before_save");
    expect(reasonText("manual")).toBe("manual");
    expect(versionSize(1_536_000)).toMatch(/^1.?500 KB$/);
    expect(historyKey(null, null)).toBeNull();
    expect(historyKey("/a.pdf", { stamp: { modifiedMs: 1 } })).not.toBe(historyKey("/a.pdf", { stamp: { modifiedMs: 2 } }));
    expect(versionRows([{ id: "x", size: "big" }, { nope: 1 }])).toEqual([{ id: "x", reason: "", size: 0, createdAt: "" }]);
  });
});
