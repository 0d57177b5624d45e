import { describe, expect, test, vi } from "vitest";
import { translate } from "../i18n/i18n";
import { exportSettings, importSettings, type TransferDeps } from "./transferActions";

function memoryStorage(entries: Record<string, string>): Storage {
  const map = new Map(Object.entries(entries));
  return {
    get length() {
      return map.size;
    },
    key: (i: number) => [...map.keys()][i] ?? null,
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
    clear: () => map.clear(),
  };
}

function deps(over: Partial<TransferDeps> = {}) {
  const toasts: [string, string][] = [];
  const d: TransferDeps = {
    platform: { exportSettingsFile: vi.fn(async () => true), importSettingsFile: vi.fn(async () => null) },
    storage: memoryStorage({}),
    now: () => new Date(2026, 4, 6, 7, 8, 9),
    anyDirty: () => false,
    confirmDialog: vi.fn(async () => true),
    reload: vi.fn(),
    showToast: (text, kind) => void toasts.push([text, kind]),
    ...over,
  };
  return { d, toasts };
}

describe("settings transfer", () => {
  test("an empty export names no settings", async () => {
    const { d, toasts } = deps();
    await exportSettings(d);
    expect(d.platform.exportSettingsFile).toHaveBeenCalledWith(translate("core.settingsFilename", { date: "2026-05-06" }), expect.stringContaining('"items": {}'));
    expect(toasts).toEqual([[translate("core.exportDone", { details: translate("core.noSettings") }), "success"]]);
  });

  test("a dirty document refuses the import before any dialog", async () => {
    const { d, toasts } = deps({ anyDirty: () => true });
    await importSettings(d);
    expect(d.platform.importSettingsFile).not.toHaveBeenCalled();
    expect(toasts).toEqual([[translate("core.importDirty"), "error"]]);
  });

  test("a refused file writes nothing", async () => {
    const storage = memoryStorage({ "tv.update.auto": "1" });
    const text = JSON.stringify({ format: "Tavlendo.settings", version: 1, exportedAt: "", items: { "tv.update.auto": "0", "tavlendo.locale.v1": JSON.stringify({ version: 2, preference: "en" }) } });
    const { d, toasts } = deps({ storage, platform: { exportSettingsFile: vi.fn(), importSettingsFile: vi.fn(async () => text) } });
    await importSettings(d);
    expect(storage.getItem("tv.update.auto")).toBe("1");
    expect(toasts).toEqual([[translate("core.importFailed", { error: translate("core.localeInvalid") }), "error"]]);
    expect(d.reload).not.toHaveBeenCalled();
  });

  test("a confirmed import writes the items and reloads", async () => {
    const storage = memoryStorage({ "tavlendo.desk.view.v1": "list" });
    const text = JSON.stringify({ format: "Tavlendo.settings", version: 1, exportedAt: "", items: { "tv.update.auto": "0" } });
    const { d } = deps({ storage, platform: { exportSettingsFile: vi.fn(), importSettingsFile: vi.fn(async () => text) } });
    await importSettings(d);
    expect(d.confirmDialog).toHaveBeenCalledWith(translate("core.importTitle"), translate("core.importBody", { date: translate("core.unknownDate"), details: translate("updates.otherSettings", { count: 1 }) }), "core.importButton");
    expect(storage.getItem("tv.update.auto")).toBe("0");
    expect(storage.getItem("tavlendo.desk.view.v1")).toBe("list");
    expect(d.reload).toHaveBeenCalledOnce();
  });
});
