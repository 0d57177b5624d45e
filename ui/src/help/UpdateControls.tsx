// The update controls: the top strip's button, the home screen's row and the dialog. Each shows only
// when the shell offers updating, so a build without an updater shows none of them.
import { Download, Loader2 } from "lucide-react";
import { useEffect } from "react";
import { useStore } from "zustand";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { isModalOpen } from "../keys/keys";
import type { PlatformAdapter } from "../platform/types";
import { createUpdateStore, isBusy, startUpdates, type UpdateStore } from "./updateStore";

let shared: UpdateStore | null = null;
let started = false;

function storage(): Pick<Storage, "getItem" | "setItem"> {
  try {
    return window.localStorage;
  } catch {
    const memory = new Map<string, string>();
    return { getItem: (k) => memory.get(k) ?? null, setItem: (k, v) => void memory.set(k, v) };
  }
}

const toast = (key: string, kind: "info" | "success" | "error", params?: Record<string, unknown>) => void showToast(translate(key, params), kind);

export function updatesFor(platform: PlatformAdapter, confirmLeave: () => Promise<boolean>): UpdateStore {
  shared ??= createUpdateStore({ adapter: platform, storage: storage(), toast, confirmLeave, modalOpen: () => isModalOpen() });
  return shared;
}

/** Runs the updater's start-up once per page, in the first window only. */
export function useStartUpdates(platform: PlatformAdapter, updates: UpdateStore): void {
  useEffect(() => {
    if (started || !platform.isFirstWindow()) return;
    started = true;
    const stop = startUpdates(updates, { adapter: platform, storage: storage(), toast });
    return () => {
      stop();
      started = false;
    };
  }, [platform, updates]);
}

export function UpdateButton({ updates }: { updates: UpdateStore }) {
  const t = useT();
  const s = useStore(updates.store);
  if (!s.support?.enabled || !s.update || s.phase === "idle" || s.phase === "checking") return null;
  return (
    <button className="tv-button" title={t("support.update.availableTitle", { version: s.update.version })} onClick={updates.openDialog} data-testid="update-button">
      <Download size={14} /> {t("support.update.open")}
    </button>
  );
}

export function UpdateRow({ updates }: { updates: UpdateStore }) {
  const t = useT();
  const s = useStore(updates.store);
  if (!s.support) return null;
  if (!s.support.enabled) return s.support.reason === "managed" || s.support.reason === "policy" ? <p className="tv-muted">{t("support.update.managed")}</p> : null;
  return (
    <div className="tv-update-row" data-testid="update-row">
      {s.update && s.phase !== "checking" ? (
        <button className="tv-button tv-button-primary" onClick={updates.openDialog}>
          {t("support.update.installVersion", { version: s.update.version })}
        </button>
      ) : (
        <button className="tv-button" disabled={isBusy(s.phase)} onClick={() => void updates.checkForUpdate("manual")}>
          {s.phase === "checking" && <Loader2 size={14} className="tv-spin" />} {t("support.update.check")}
        </button>
      )}
      <label>
        <input type="checkbox" checked={s.autoCheck} onChange={(e) => updates.setAutoCheck(e.target.checked)} /> {t("support.update.auto")}
      </label>
    </div>
  );
}

export function UpdateDialog({ updates }: { updates: UpdateStore }) {
  const t = useT();
  const s = useStore(updates.store);
  const shown = s.support?.enabled === true && s.dialogOpen && s.update !== null && s.phase !== "confirming";
  useEffect(() => {
    if (!shown) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || isBusy(updates.store.getState().phase)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      updates.later();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [shown, updates]);
  if (!shown || !s.update) return null;
  const failed = s.phase === "failed";
  const percent = s.total ? Math.min(100, Math.round((s.received / s.total) * 100)) : null;
  const notes = s.update.notes.trim();
  return (
    <div className="tv-help-backdrop" data-modal="">
      <div className="tv-helpcentre tv-report" role="dialog" aria-modal="true" data-testid="update-dialog">
        <div className="tv-help-head">
          <h2>{t(failed ? "support.update.failed" : "support.update.title")}</h2>
        </div>
        <div className="tv-report-body">
          <p>{t("support.update.versions", { current: s.update.currentVersion, version: s.update.version })}</p>
          {s.phase === "available" && (
            <>
              {notes && (
                <>
                  <h3>{t("support.update.notes")}</h3>
                  <div className="tv-help-notice-text" style={{ maxHeight: 200, overflow: "auto" }}>
                    {notes}
                  </div>
                </>
              )}
              <p>{t("support.update.explanation")}</p>
            </>
          )}
          {s.phase === "downloading" && (
            <>
              <p>
                {t("support.update.downloading")} {(s.received / 1_048_576).toFixed(1)} MB{s.total ? `／${(s.total / 1_048_576).toFixed(1)} MB` : ""}
              </p>
              <progress max={100} value={percent ?? undefined} />
            </>
          )}
          {s.phase === "installing" && (
            <p>
              <Loader2 size={14} className="tv-spin" /> {t("support.update.installing")}
            </p>
          )}
          {failed && <p>{t(s.errorKey)}</p>}
        </div>
        {(s.phase === "available" || failed) && (
          <div className="tv-report-foot">
            <button className="tv-button" onClick={updates.later}>
              {t(failed ? "support.common.close" : "support.update.later")}
            </button>
            <button className="tv-button tv-button-primary" autoFocus onClick={() => void updates.installUpdate()}>
              {t(failed ? "support.update.retry" : "support.update.install")}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
