// The print dialog's choice of pages: all, the current one, or a range typed in.
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useT } from "../i18n/i18n";
import { isRangeError, pageListForPrint, type PrintSelection, type RangeError } from "./pageRange";

interface Props {
  current: number;
  total: number;
  onCancel: () => void;
  onPrint: (selection: PrintSelection) => void;
}

export function PrintRangeDialog({ current, total, onCancel, onPrint }: Props) {
  const t = useT();
  const [kind, setKind] = useState<PrintSelection["kind"]>("all");
  const [text, setText] = useState(String(current));
  const [error, setError] = useState<RangeError | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const submit = useRef<HTMLButtonElement>(null);

  useEffect(() => submit.current?.focus(), []);

  const choose = (next: PrintSelection["kind"]) => {
    setKind(next);
    setError(null);
    if (next === "pages") field.current?.select();
  };
  const selection = (): PrintSelection => (kind === "all" ? { kind } : kind === "current" ? { kind, page: current } : { kind, text });
  const onSubmit = () => {
    const chosen = selection();
    const list = pageListForPrint(chosen, total);
    if (isRangeError(list)) {
      setError(list);
      field.current?.focus();
      return;
    }
    onPrint(chosen);
  };

  return (
    <div
      className="tv-dialog-backdrop"
      data-modal=""
      data-testid="print-range-dialog"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onCancel();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape" && !e.nativeEvent.isComposing) {
          e.preventDefault();
          onCancel();
        }
      }}
    >
      <form
        className="tv-dialog tv-print-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="tv-print-title"
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <div className="tv-dialog-head">
          <h2 id="tv-print-title">{t("company038.printTitle")}</h2>
          <button type="button" className="tv-icon-button" title={t("company038.closeEsc")} aria-label={t("company038.closeEsc")} onClick={onCancel}>
            <X size={16} />
          </button>
        </div>
        <label className="tv-print-choice">
          <input type="radio" name="tv-print-range" checked={kind === "all"} onChange={() => choose("all")} />
          {t("company038.printAll", { total })}
        </label>
        <label className="tv-print-choice">
          <input type="radio" name="tv-print-range" checked={kind === "current"} onChange={() => choose("current")} />
          {t("company038.printCurrent", { current })}
        </label>
        <label className="tv-print-choice">
          <input type="radio" name="tv-print-range" checked={kind === "pages"} onChange={() => choose("pages")} data-testid="print-range-pages" />
          {t("company038.range")}
          <input
            ref={field}
            className="tv-field tv-print-field"
            data-testid="print-range-text"
            placeholder={t("company038.rangeExample")}
            aria-label={t("company038.range")}
            value={text}
            onFocus={() => {
              if (kind === "pages") return;
              setKind("pages");
              setError(null);
            }}
            onChange={(e) => {
              setKind("pages");
              setError(null);
              setText(e.target.value);
            }}
          />
        </label>
        {error ? (
          <p className="tv-print-error" role="alert" data-testid="print-range-error">
            {t(error.key, error.params)}
          </p>
        ) : (
          <p className="tv-print-help">{t("company038.printHelp")}</p>
        )}
        <div className="tv-dialog-buttons">
          <button type="button" className="tv-button" onClick={onCancel}>
            {t("company038.cancel")}
          </button>
          <button ref={submit} type="submit" className="tv-button tv-button-primary" data-testid="print-range-submit">
            {t("company038.printNext")}
          </button>
        </div>
      </form>
    </div>
  );
}
