// The scale of a page: a typed or picked ratio 1:N, for this page or every page, or a switch to
// calibrating from a dimension on the drawing.
import "./measure.css";
import { useId, useState } from "react";
import { useT } from "../i18n/i18n";
import { dialogKeys } from "./dialogKeys";
import { confirmScale, initialRatioText, type ScaleChoice } from "./scaleDialog";
import { PRESET_SCALES, type MeasureScale } from "./values";

export interface ScaleDialogProps {
  pageIndex: number;
  pageCount: number;
  current: MeasureScale | null;
  onConfirm(choice: ScaleChoice): void;
  onCalibrate(): void;
  onCancel(): void;
}

export function ScaleDialog({ pageIndex, pageCount, current, onConfirm, onCalibrate, onCancel }: ScaleDialogProps) {
  const t = useT();
  const id = useId();
  const [text, setText] = useState(() => initialRatioText(current));
  const [all, setAll] = useState(current === null);
  const [invalid, setInvalid] = useState(false);
  const confirm = () => {
    const choice = confirmScale(text, all, pageIndex, pageCount);
    if (choice) onConfirm(choice);
    else setInvalid(true);
  };
  const onKeyDown = dialogKeys(confirm, onCancel);

  return (
    <div className="tv-dialog-backdrop" data-modal="" onKeyDown={onKeyDown} onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div className="tv-dialog tv-scale-dialog" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`} data-testid="scale-dialog">
        <h2 id={`${id}-title`}>
          {t("company038.scaleForPage", { page: pageIndex + 1 })}
        </h2>
        <p className="tv-dialog-message">{t("company038.scaleHelp")}</p>
        <label className="tv-dialog-field tv-scale-ratio">
          <span>1 :</span>
          <input
            className="tv-field"
            type="text"
            value={text}
            autoFocus
            list={`${id}-presets`}
            aria-invalid={invalid}
            onChange={(e) => {
              setText(e.target.value);
              setInvalid(false);
            }}
          />
          <datalist id={`${id}-presets`}>
            {PRESET_SCALES.map((n) => (
              <option key={n} value={String(n)} />
            ))}
          </datalist>
        </label>
        <select
          className="tv-field"
          aria-label={t("company038.presets")}
          value=""
          onChange={(e) => {
            if (e.target.value) setText(e.target.value);
            setInvalid(false);
          }}
        >
          <option value="">{t("company038.presetList")}</option>
          {PRESET_SCALES.map((n) => (
            <option key={n} value={String(n)}>{`1:${n}`}</option>
          ))}
        </select>
        {invalid && (
          <p className="tv-measure-error" role="alert">
            {t("company038.invalidRatio")}
          </p>
        )}
        {pageCount > 1 && (
          <label className="tv-scale-all">
            <input type="checkbox" checked={all} onChange={(e) => setAll(e.target.checked)} />
            {t("company038.scaleAll", { count: pageCount })}
          </label>
        )}
        <div className="tv-dialog-buttons">
          <button type="button" className="tv-button" title={t("company038.calibrateHintShort")} onClick={onCalibrate}>
            {t("company038.byDimension")}
          </button>
          <button type="button" className="tv-button" onClick={onCancel}>
            {t("company038.cancel")}
          </button>
          <button type="button" className="tv-button tv-button-primary" onClick={confirm}>
            {t("company038.confirm")}
          </button>
        </div>
      </div>
    </div>
  );
}
