// The updater's state: checks (start-up, background, manual), the snooze, download and install with
// the leave confirmation, and the start-up step that notes a version change. The shell decides
// whether updating is offered at all; without support nothing here shows or runs.
import { createStore, type StoreApi } from "zustand/vanilla";
import type { PlatformAdapter, UpdateInfo, UpdateSupport } from "../platform/types";

export const SNOOZE_MS = 86_400_000;
export const BACKGROUND_MS = 14_400_000;
export const FIRST_CHECK_MS = 3_000;
export const AUTO_KEY = "tv.update.auto";
export const SNOOZE_KEY = "tv.update.snooze";
export const LAST_VERSION_KEY = "tv.update.lastVersion";

export type UpdatePhase = "idle" | "checking" | "available" | "downloading" | "confirming" | "installing" | "failed";
export type CheckMode = "startup" | "background" | "manual";

export interface UpdateState {
  support: UpdateSupport | null;
  phase: UpdatePhase;
  update: UpdateInfo | null;
  downloaded: boolean;
  received: number;
  total: number | null;
  error: string;
  errorKey: string;
  dialogOpen: boolean;
  autoCheck: boolean;
}

const BUSY: readonly UpdatePhase[] = ["checking", "downloading", "confirming", "installing"];
export const isBusy = (phase: UpdatePhase) => BUSY.includes(phase);

export type UpdateAdapter = Pick<PlatformAdapter, "updateSupport" | "checkUpdate" | "updateLog" | "health">;

export interface UpdateDeps {
  adapter: UpdateAdapter;
  storage: Pick<Storage, "getItem" | "setItem">;
  toast: (key: string, kind: "info" | "success" | "error", params?: Record<string, unknown>) => void;
  /** Other windows closed and this window's documents settled; false when the person refuses. */
  confirmLeave: () => Promise<boolean>;
  modalOpen: () => boolean;
  now?: () => number;
}

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function failureKey(step: "download" | "install", text: string): string {
  if (step === "install") return "support.update.installFailure";
  return /signature|minisign|signed for version/i.test(text) ? "support.update.signatureFailure" : "support.update.downloadFailure";
}

export interface UpdateStore {
  store: StoreApi<UpdateState>;
  loadSupport(): Promise<void>;
  checkForUpdate(mode: CheckMode): Promise<void>;
  later(): void;
  installUpdate(): Promise<void>;
  setAutoCheck(on: boolean): void;
  openDialog(): void;
}

export function createUpdateStore(deps: UpdateDeps): UpdateStore {
  const now = deps.now ?? Date.now;
  const store = createStore<UpdateState>(() => ({
    support: null,
    phase: "idle",
    update: null,
    downloaded: false,
    received: 0,
    total: null,
    error: "",
    errorKey: "",
    dialogOpen: false,
    autoCheck: deps.storage.getItem(AUTO_KEY) !== "0",
  }));
  const get = store.getState;
  const set = store.setState;

  const snoozed = (version: string) => {
    try {
      const s = JSON.parse(deps.storage.getItem(SNOOZE_KEY) ?? "null") as { version?: unknown; until?: unknown } | null;
      return s?.version === version && typeof s.until === "number" && s.until > now();
    } catch {
      return false;
    }
  };

  return {
    store,
    async loadSupport() {
      const support = await deps.adapter.updateSupport().catch(() => ({ enabled: false, reason: "dev" }));
      set({ support });
    },

    async checkForUpdate(mode) {
      const { support, phase } = get();
      if (!support?.enabled || isBusy(phase) || (phase === "failed" && mode !== "manual")) return;
      const known = get().update;
      set({ phase: "checking", error: "" });
      try {
        const update = await deps.adapter.checkUpdate();
        if (!update) {
          set({ phase: "idle", update: null, downloaded: false, dialogOpen: false });
          if (mode === "manual") deps.toast("support.update.latest", "success");
          return;
        }
        const isNew = known?.version !== update.version;
        if (isNew) deps.adapter.updateLog(`found ${update.version} (current ${update.currentVersion}, ${mode})`);
        const open = mode === "manual" || (mode === "startup" && !deps.modalOpen() && !snoozed(update.version));
        set((s) => ({
          phase: "available",
          update,
          downloaded: !isNew && s.downloaded,
          received: 0,
          total: null,
          dialogOpen: open || s.dialogOpen,
        }));
        if (isNew && mode === "background") deps.toast("support.update.background", "info", { version: update.version });
      } catch (error) {
        deps.adapter.updateLog(`check failed (${mode}): ${message(error)}`, true);
        set({ phase: get().update ? "available" : "idle" });
        if (mode === "manual") deps.toast("support.update.checkFailure", "error");
      }
    },

    later() {
      const { phase, update } = get();
      if (isBusy(phase)) return;
      if (update) deps.storage.setItem(SNOOZE_KEY, JSON.stringify({ version: update.version, until: now() + SNOOZE_MS }));
      set({ dialogOpen: false, phase: update ? "available" : "idle", error: "" });
    },

    async installUpdate() {
      const { update, phase } = get();
      if (!update || isBusy(phase)) return;
      let step: "download" | "install" = "download";
      try {
        if (!get().downloaded) {
          set({ phase: "downloading", received: 0, total: null, error: "" });
          deps.adapter.updateLog(`downloading ${update.version}`);
          await update.download((received, total) => set({ received, total }));
          set({ downloaded: true });
        }
        set({ phase: "confirming" });
        if (!(await deps.confirmLeave())) {
          set({ phase: "available", dialogOpen: false });
          return;
        }
        step = "install";
        set({ phase: "installing" });
        deps.adapter.updateLog(`installing ${update.version}`);
        await update.install();
        set({ phase: "idle", update: null, downloaded: false, dialogOpen: false });
      } catch (error) {
        const text = message(error);
        deps.adapter.updateLog(`${step} failed: ${text}`, true);
        set({ phase: "failed", downloaded: step === "install", error: text, errorKey: failureKey(step, text), dialogOpen: true });
      }
    },

    setAutoCheck(on) {
      deps.storage.setItem(AUTO_KEY, on ? "1" : "0");
      set({ autoCheck: on });
    },

    openDialog() {
      if (get().update) set({ dialogOpen: true });
    },
  };
}

/**
 * Once per page in the first window: notes a version change (toast and log line), loads the support,
 * and runs the start-up and background checks when updating is offered. Returns the stop function.
 */
export function startUpdates(updates: UpdateStore, deps: Pick<UpdateDeps, "adapter" | "storage" | "toast">): () => void {
  const timers: ReturnType<typeof setTimeout>[] = [];
  let stopped = false;
  const interval = setInterval(() => {
    if (updates.store.getState().autoCheck) void updates.checkForUpdate("background");
  }, BACKGROUND_MS);
  void deps.adapter
    .health()
    .then((health) => {
      const version = typeof health?.version === "string" ? health.version : "";
      if (stopped || version === "") return;
      const old = deps.storage.getItem(LAST_VERSION_KEY);
      if (old && old !== version) {
        deps.toast("support.update.completed", "success", { version });
        deps.adapter.updateLog(`now running ${version} (was ${old})`);
      }
      deps.storage.setItem(LAST_VERSION_KEY, version);
    })
    .catch(() => undefined);
  void updates.loadSupport().then(() => {
    const { support, autoCheck } = updates.store.getState();
    if (!stopped && support?.enabled && autoCheck) timers.push(setTimeout(() => void updates.checkForUpdate("startup"), FIRST_CHECK_MS));
  });
  return () => {
    stopped = true;
    clearInterval(interval);
    timers.forEach(clearTimeout);
  };
}
