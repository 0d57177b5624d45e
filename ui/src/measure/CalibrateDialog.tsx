// Asks the real length of the line just measured with the calibrate tool; an answer that is not a
// length shows the error under the input and keeps the dialog open.
import "./measure.css";
import { useId, useState } from "react";
import { useT } from "../i18n/i18n";
import { dialogKeys } from "./dialogKeys";
import { calibrationDialogPlace, calibrationError, calibrationScale } from "./calibration";
import type { ClientRows } from "./tools";
import type { LengthUnit, MeasureScale } from "./values";

export interface CalibrateDialogProps {
  pageIndex: number;
  lengthPt: number;
  unit: LengthUnit;
  /** The window rows of the line just drawn, which the dialog keeps clear of. */
  lineRows?: ClientRows;
  onConfirm(scale: MeasureScale): void;
  onCancel(): void;
}

const PLACES = {
  top: { alignItems: "flex-start", paddingTop: 24 },
  bottom: { alignItems: "flex-end", paddingBottom: 24 },
  centre: undefined,
} as const;

export function CalibrateDialog({ pageIndex, lengthPt, unit, lineRows, onConfirm, onCancel }: CalibrateDialogProps) {
  const t = useT();
  const id = useId();
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const invalid = error !== null;
  const confirm = () => {
    const scale = calibrationScale(text, unit, lengthPt);
    if (scale) onConfirm(scale);
    else setError(calibrationError(text));
  };
  const onKeyDown = dialogKeys(confirm, onCancel);
  const place = calibrationDialogPlace(lineRows, window.innerHeight);

  return (
    <div className="tv-dialog-backdrop" data-modal="" onKeyDown={onKeyDown} style={PLACES[place]} data-place={place}>
      <div className="tv-dialog" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`} data-testid="calibrate-dialog">
        <h2 id={`${id}-title`}>{t("company038.calibrate")}</h2>
        <p className="tv-dialog-message">{t("company038.calibrateMessage", { page: pageIndex + 1 })}</p>
        <label className="tv-dialog-field">
          {t("company038.realLength", { unit })}
          <input
            className="tv-field"
            type="text"
            value={text}
            autoFocus
            aria-invalid={invalid}
            aria-describedby={invalid ? `${id}-error` : undefined}
            onChange={(e) => {
              setText(e.target.value);
              setError(null);
            }}
          />
        </label>
        {invalid && (
          <p id={`${id}-error`} className="tv-measure-error" role="alert">
            {error && t(error)}
          </p>
        )}
        <div className="tv-dialog-buttons">
          <button type="button" className="tv-button" onClick={onCancel}>
            {t("company038.cancel")}
          </button>
          <button type="button" className="tv-button tv-button-primary" onClick={confirm}>
            {t("company038.align")}
          </button>
        </div>
      </div>
    </div>
  );
}
