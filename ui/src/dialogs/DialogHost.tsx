// Shows the first pending dialog and the toasts of the window. Every text arrives translated and is
// rendered as text.
import { CheckCircle2, Info, X, XCircle } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { useT } from "../i18n/i18n";
import { cn } from "../ui/cn";
import { answerDialog, dialogStore, dismissToast, type DialogRequest } from "./dialogStore";

function Dialog({ request }: { request: DialogRequest }) {
  const [input, setInput] = useState(request.input?.initial ?? "");
  const [selection, setSelection] = useState(request.select?.initial ?? "");
  const primaryRef = useRef<HTMLButtonElement>(null);
  const primary = request.buttons.find((b) => b.primary);
  useEffect(() => {
    if (!request.input && !request.select) primaryRef.current?.focus();
  }, [request]);
  const answer = (value: string | boolean | null) => answerDialog(request.id, value, input, request.select ? selection : undefined);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === "Escape") {
      event.preventDefault();
      answer(request.buttons.find((b) => !b.primary)?.value ?? null);
    } else if (event.key === "Enter" && primary) {
      const target = event.target as HTMLElement;
      if (target.tagName === "BUTTON" || target.tagName === "SELECT") return;
      event.preventDefault();
      answer(primary.value);
    }
  };
  return (
    <div className="tv-dialog-backdrop" data-modal="" onKeyDown={onKeyDown}>
      <div className="tv-dialog" role="dialog" aria-modal="true" aria-labelledby={`tv-dialog-${request.id}`}>
        <h2 id={`tv-dialog-${request.id}`}>{request.title}</h2>
        <p className="tv-dialog-message">{request.message}</p>
        {request.input && (
          <label className="tv-dialog-field">
            {request.input.label}
            <input className="tv-field" type={request.input.type ?? "text"} value={input} autoFocus onChange={(e) => setInput(e.target.value)} />
          </label>
        )}
        {request.select && (
          <label className="tv-dialog-field">
            {request.select.label}
            <select className="tv-field" value={selection} onChange={(e) => setSelection(e.target.value)}>
              {request.select.options.map((o) => (
                <option key={o.value} value={o.value}>
                  {o.label}
                </option>
              ))}
            </select>
          </label>
        )}
        <div className="tv-dialog-buttons">
          {request.buttons.map((b, i) => (
            <button
              key={i}
              ref={b.primary ? primaryRef : undefined}
              className={cn("tv-button", b.primary && "tv-button-primary", b.primary && b.danger && "tv-button-danger")}
              onClick={() => answer(b.value)}
            >
              {b.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

const TOAST_ICONS = { info: Info, success: CheckCircle2, error: XCircle };

export function DialogHost() {
  const t = useT();
  const dialogs = useStore(dialogStore, (s) => s.dialogs);
  const toasts = useStore(dialogStore, (s) => s.toasts);
  const first = dialogs[0];
  return (
    <>
      {first && <Dialog key={first.id} request={first} />}
      <div className="tv-toasts" aria-live="polite">
        {toasts.map((toast) => {
          const Icon = TOAST_ICONS[toast.kind];
          return (
            <div key={toast.id} className={cn("tv-toast", `tv-toast-${toast.kind}`)} role={toast.kind === "error" ? "alert" : "status"}>
              <Icon size={18} aria-hidden="true" />
              <span className="tv-toast-text">{toast.text}</span>
              <button className="tv-icon-button" title={t("support.common.dismiss")} aria-label={t("support.common.dismiss")} onClick={() => dismissToast(toast.id)}>
                <X size={16} />
              </button>
            </div>
          );
        })}
      </div>
    </>
  );
}
