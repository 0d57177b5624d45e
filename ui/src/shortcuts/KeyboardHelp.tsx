// The keyboard help (F1 or the top strip's button): the list of keys, and the screen on which a
// person gives commands other keys, takes them away or resets them all.
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { confirmDialog, dialogStore, showToast } from "../dialogs/dialogStore";
import { useT } from "../i18n/i18n";
import { captureOutcome } from "./capture";
import { HELP_SECTIONS } from "./helpSections";
import { SHORTCUT_GROUPS, shortcuts, type ShortcutCommand } from "./shortcuts";
import "./keys.css";

type Translate = ReturnType<typeof useT>;

function commandLabel(t: Translate, command: ShortcutCommand): string {
  return t(command.label);
}

function useOverrides() {
  return useStore(shortcuts.store, (s) => s.overrides);
}

const overridden = (overrides: Record<string, string | null>, id: string) => Object.prototype.hasOwnProperty.call(overrides, id);

export function KeyboardHelp({ onClose }: { onClose: () => void }) {
  const t = useT();
  const [customizing, setCustomizing] = useState(false);
  const [capturing, setCapturing] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const capturingRef = useRef(capturing);
  capturingRef.current = capturing;

  // Escape or F1 close the help, except while a key is being captured or a question of the window
  // (such as the help's own reset question) waits above it. The help may have opened over another
  // dialog: the key is taken first, so that the dialog below stays open.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (capturingRef.current || event.isComposing) return;
      if (dialogStore.getState().dialogs.length > 0) return;
      if (event.key === "Escape" || event.key === "F1") {
        event.preventDefault();
        event.stopImmediatePropagation();
        onClose();
      }
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [onClose]);

  return (
    <div
      className="tv-keys-backdrop"
      data-modal=""
      onPointerDown={(e) => {
        if (!capturing && !box.current?.contains(e.target as Node) && dialogStore.getState().dialogs.length === 0) onClose();
      }}
    >
      <div ref={box} className="tv-keys" role="dialog" aria-modal="true" aria-label={t(customizing ? "shortcuts.customize" : "support.keys.title")} data-testid="keyboard-help">
        <div className="tv-keys-head">
          <h2>{t(customizing ? "shortcuts.customize" : "support.keys.title")}</h2>
          <button
            className="tv-button"
            disabled={capturing !== null}
            onClick={() => setCustomizing((c) => !c)}
            data-testid="keys-customize"
          >
            {t(customizing ? "shortcuts.backToList" : "shortcuts.customize")}
          </button>
          <button className="tv-icon-button" title={t("support.common.closeEsc")} aria-label={t("support.common.closeEsc")} onClick={onClose} data-testid="keys-close">
            <X size={18} />
          </button>
        </div>
        <div className="tv-keys-body">{customizing ? <Customize capturing={capturing} setCapturing={setCapturing} /> : <KeyList />}</div>
      </div>
    </div>
  );
}

export function KeyList() {
  const t = useT();
  const overrides = useOverrides();
  const custom = shortcuts.commands.filter((c) => (c.group === "mode" || c.group === "tools") && shortcuts.effectiveKey(c.id) !== null);
  return (
    <div className="tv-keys-sections" data-testid="keys-list">
      {HELP_SECTIONS.map((section) => (
        <section key={section.title} className="tv-keys-section">
          <h3>{t(section.title)}</h3>
          <dl>
            {section.rows.map((row, i) => {
              const key = row.command ? shortcuts.effectiveKey(row.command) : row.translateKeys ? t(row.keys) : row.keys;
              const changed = row.command !== undefined && overridden(overrides, row.command);
              return (
                <div key={i} className="tv-keys-row" data-command={row.command}>
                  <dt className={changed ? "tv-key tv-key-changed" : "tv-key"}>{key ?? t("shortcuts.noneList")}</dt>
                  <dd>{t(row.description)}</dd>
                </div>
              );
            })}
          </dl>
        </section>
      ))}
      {custom.length > 0 && (
        <section className="tv-keys-section">
          <h3>{t("shortcuts.customGroup")}</h3>
          <dl>
            {custom.map((c) => (
              <div key={c.id} className="tv-keys-row" data-command={c.id}>
                <dt className="tv-key tv-key-changed">{shortcuts.effectiveKey(c.id)}</dt>
                <dd>{c.group === "tools" ? t("shortcuts.toolPrefix", { tool: commandLabel(t, c) }) : commandLabel(t, c)}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}
    </div>
  );
}

function Customize({ capturing, setCapturing }: { capturing: string | null; setCapturing: (id: string | null) => void }) {
  const t = useT();
  const overrides = useOverrides();
  const [error, setError] = useState<string | null>(null);
  const changed = Object.keys(overrides).length;

  // While capturing, every key press is taken before anything else sees it.
  useEffect(() => {
    if (!capturing) return;
    const command = shortcuts.commands.find((c) => c.id === capturing);
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.type !== "keydown" || !command) return;
      const outcome = captureOutcome(event);
      if (outcome.kind === "ignore") return;
      if (outcome.kind === "stop") {
        setCapturing(null);
        return;
      }
      if (outcome.kind === "error") {
        setError(t(outcome.key, outcome.params));
        return;
      }
      const other = shortcuts.assignKey(command.id, outcome.key);
      setCapturing(null);
      setError(null);
      const name = commandLabel(t, command);
      if (other) showToast(t("shortcuts.assignedDisplaced", { command: name, key: outcome.key, other: t(other) }), "success");
      else showToast(t("shortcuts.assigned", { command: name, key: outcome.key }), "success");
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keyup", onKey, true);
    window.addEventListener("keypress", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("keyup", onKey, true);
      window.removeEventListener("keypress", onKey, true);
    };
  }, [capturing, setCapturing, t]);

  const reset = async () => {
    if (await confirmDialog(t("shortcuts.resetAsk"), t("shortcuts.resetBody"), "shortcuts.resetConfirm")) {
      shortcuts.resetShortcuts();
      showToast(t("shortcuts.resetDone"), "success");
    }
  };

  return (
    <div className="tv-customize" data-testid="keys-customize-screen">
      <p className="tv-muted">{t("shortcuts.intro")}</p>
      <div className="tv-keys-sections">
        {SHORTCUT_GROUPS.map((group) => (
          <section key={group.id} className="tv-keys-section">
            <h3>{t(group.label)}</h3>
            {shortcuts.commands
              .filter((c) => c.group === group.id)
              .map((c) => {
                const key = shortcuts.effectiveKey(c.id);
                const isCapturing = capturing === c.id;
                return (
                  <div key={c.id} className="tv-custom-row" data-command={c.id} data-testid="shortcut-row">
                    <span className="tv-custom-label">{commandLabel(t, c)}</span>
                    <span className={overridden(overrides, c.id) ? "tv-key tv-key-changed" : "tv-key"} data-testid="shortcut-key">
                      {isCapturing ? t("shortcuts.pressKey") : (key ?? t("shortcuts.none"))}
                    </span>
                    <button
                      className="tv-menu-button"
                      disabled={capturing !== null && !isCapturing}
                      onClick={() => {
                        setError(null);
                        setCapturing(isCapturing ? null : c.id);
                      }}
                      data-testid="shortcut-change"
                    >
                      {t(isCapturing ? "shortcuts.stop" : "shortcuts.change")}
                    </button>
                    <button
                      className="tv-menu-button"
                      title={t("shortcuts.unassignTitle")}
                      disabled={key === null || capturing !== null}
                      onClick={() => shortcuts.assignKey(c.id, null)}
                      data-testid="shortcut-unassign"
                    >
                      {t("shortcuts.unassign")}
                    </button>
                  </div>
                );
              })}
          </section>
        ))}
      </div>
      <p className="tv-keys-error" role="alert" data-testid="shortcut-error">
        {error}
      </p>
      <div className="tv-keys-foot">
        <span data-testid="shortcut-count">{changed > 0 ? t("shortcuts.changedCount", { changed }) : t("shortcuts.allDefault")}</span>
        <button className="tv-button" disabled={capturing !== null} onClick={() => void reset()} data-testid="shortcut-reset">
          {t("shortcuts.resetAll")}
        </button>
      </div>
    </div>
  );
}
