import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { UpdateInfo } from "../platform/types";
import { createUpdateStore, LAST_VERSION_KEY, SNOOZE_MS, startUpdates, type UpdateDeps } from "./updateStore";

class MemoryStorage {
  items = new Map<string, string>();
  getItem = (k: string) => this.items.get(k) ?? null;
  setItem = (k: string, v: string) => void this.items.set(k, v);
}

function fakeUpdate(version: string, download: () => Promise<void> = async () => undefined, install: () => Promise<void> = async () => undefined) {
  const update: UpdateInfo = {
    version,
    currentVersion: "1.0.0",
    notes: "",
    download: vi.fn(async (progress) => {
      progress(5, 10);
      await download();
    }),
    install: vi.fn(install),
  };
  return update;
}

function setup(found: UpdateInfo | null | Error, overrides: Partial<UpdateDeps> = {}) {
  let clock = 1_000_000;
  const log: [string, boolean][] = [];
  const toasts: string[] = [];
  const storage = new MemoryStorage();
  const deps: UpdateDeps = {
    adapter: {
      updateSupport: async () => ({ enabled: true, reason: null }),
      checkUpdate: vi.fn(async () => {
        if (found instanceof Error) throw found;
        return found;
      }),
      updateLog: (m, e = false) => void log.push([m, e]),
      health: async () => ({ appName: "Tavlendo", version: "1.0.0", databaseReady: true, pdfiumReady: true, qpdfReady: true }),
    },
    storage,
    toast: (key) => void toasts.push(key),
    confirmLeave: async () => true,
    modalOpen: () => false,
    now: () => clock,
    ...overrides,
  };
  const updates = createUpdateStore(deps);
  return { updates, deps, log, toasts, storage, advance: (ms: number) => (clock += ms), state: () => updates.store.getState() };
}

describe("checks", () => {
  test("'later' keeps the start-up dialog shut for that version for a day; a manual check still opens it", async () => {
    const { updates, state, advance } = setup(fakeUpdate("2.0.0"));
    await updates.loadSupport();
    await updates.checkForUpdate("startup");
    expect(state()).toMatchObject({ phase: "available", dialogOpen: true });
    updates.later();
    expect(state()).toMatchObject({ phase: "available", dialogOpen: false });
    await updates.checkForUpdate("startup");
    expect(state().dialogOpen).toBe(false);
    await updates.checkForUpdate("manual");
    expect(state().dialogOpen).toBe(true);
    updates.later();
    advance(SNOOZE_MS + 1);
    await updates.checkForUpdate("startup");
    expect(state().dialogOpen).toBe(true);
  });

  test.each([
    { mode: "manual" as const, found: null, toasts: ["support.update.latest"], phase: "idle" },
    { mode: "background" as const, found: null, toasts: [], phase: "idle" },
    { mode: "background" as const, found: fakeUpdate("2.0.0"), toasts: ["support.update.background"], phase: "available" },
    { mode: "manual" as const, found: new Error("offline"), toasts: ["support.update.checkFailure"], phase: "idle" },
    { mode: "startup" as const, found: new Error("offline"), toasts: [], phase: "idle" },
  ])("$mode check finding $found", async ({ mode, found, toasts, phase }) => {
    const t = setup(found);
    await t.updates.loadSupport();
    await t.updates.checkForUpdate(mode);
    expect(t.toasts).toEqual(toasts);
    expect(t.state().phase).toBe(phase);
    if (found instanceof Error) expect(t.log).toEqual([[`check failed (${mode}): offline`, true]]);
  });

  test("nothing runs without support", async () => {
    const t = setup(fakeUpdate("2.0.0"), {});
    t.deps.adapter.updateSupport = async () => ({ enabled: false, reason: "dev" });
    await t.updates.loadSupport();
    await t.updates.checkForUpdate("manual");
    expect(t.deps.adapter.checkUpdate).not.toHaveBeenCalled();
    expect(t.state()).toMatchObject({ phase: "idle", support: { enabled: false, reason: "dev" } });
  });
});

describe("install", () => {
  test("a signature failure in the download, then retry downloads again", async () => {
    let fail = true;
    const update = fakeUpdate("2.0.0", async () => {
      if (fail) throw new Error("Minisign: bad Signature");
    });
    const t = setup(update);
    await t.updates.loadSupport();
    await t.updates.checkForUpdate("manual");
    await t.updates.installUpdate();
    expect(t.state()).toMatchObject({ phase: "failed", errorKey: "support.update.signatureFailure", downloaded: false, dialogOpen: true });
    expect(t.log).toContainEqual(["download failed: Minisign: bad Signature", true]);
    fail = false;
    await t.updates.installUpdate();
    expect(update.download).toHaveBeenCalledTimes(2);
    expect(update.install).toHaveBeenCalledTimes(1);
    expect(t.state()).toMatchObject({ phase: "idle", update: null, downloaded: false, dialogOpen: false });
  });

  test("a refused leave keeps the download, so the next install skips it", async () => {
    const answers = [false, true];
    const update = fakeUpdate("2.0.0");
    const t = setup(update, { confirmLeave: async () => answers.shift()! });
    await t.updates.loadSupport();
    await t.updates.checkForUpdate("manual");
    await t.updates.installUpdate();
    expect(t.state()).toMatchObject({ phase: "available", downloaded: true, dialogOpen: false, received: 5, total: 10 });
    expect(update.install).not.toHaveBeenCalled();
    await t.updates.installUpdate();
    expect(update.download).toHaveBeenCalledTimes(1);
    expect(update.install).toHaveBeenCalledTimes(1);
  });

  test.each([
    { download: "network down", install: null, key: "support.update.downloadFailure", downloaded: false },
    { download: "signed for version 1.9", install: null, key: "support.update.signatureFailure", downloaded: false },
    { download: null, install: "disk full", key: "support.update.installFailure", downloaded: true },
  ])("failure $download $install gives $key", async ({ download, install, key, downloaded }) => {
    const update = fakeUpdate(
      "2.0.0",
      async () => {
        if (download) throw new Error(download);
      },
      async () => {
        if (install) throw new Error(install);
      },
    );
    const t = setup(update);
    await t.updates.loadSupport();
    await t.updates.checkForUpdate("manual");
    await t.updates.installUpdate();
    expect(t.state()).toMatchObject({ phase: "failed", errorKey: key, downloaded });
  });
});

describe("startUpdates", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each([
    { last: null, toasts: [], log: [] },
    { last: "1.0.0", toasts: [], log: [] },
    { last: "0.9.0", toasts: ["support.update.completed"], log: [["now running 1.0.0 (was 0.9.0)", false]] },
  ])("after a start with last version $last", async ({ last, toasts, log }) => {
    const t = setup(fakeUpdate("2.0.0"));
    t.deps.adapter.updateSupport = async () => ({ enabled: false, reason: "dev" });
    if (last) t.storage.setItem(LAST_VERSION_KEY, last);
    const stop = startUpdates(t.updates, t.deps);
    await vi.advanceTimersByTimeAsync(20_000_000);
    stop();
    expect(t.toasts).toEqual(toasts);
    expect(t.log).toEqual(log);
    expect(t.storage.getItem(LAST_VERSION_KEY)).toBe("1.0.0");
    expect(t.deps.adapter.checkUpdate).not.toHaveBeenCalled();
  });

  test("with support, the start-up check follows and the background check repeats until stopped", async () => {
    const t = setup(null);
    const stop = startUpdates(t.updates, t.deps);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(t.deps.adapter.checkUpdate).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(t.deps.adapter.checkUpdate).toHaveBeenCalledTimes(2);
    stop();
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(t.deps.adapter.checkUpdate).toHaveBeenCalledTimes(2);
  });
});
