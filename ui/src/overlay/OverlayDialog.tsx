// The overlay dialog: page numbers, header, footer, date and watermark added to every page.
import { Loader2 } from "lucide-react";
import { useState } from "react";
import { showToast } from "../dialogs/dialogStore";
import { errorDetail, type DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { translate, useT } from "../i18n/i18n";
import { platform } from "../platform";
import {
  formatSample,
  OVERLAY_DEFAULTS,
  OVERLAY_FONT_SIZES,
  overlayOptions,
  PAGE_NUMBER_FORMATS,
  type OverlayChoices,
  type PageNumberPosition,
} from "./overlayOptions";

interface Props {
  documentId: string;
  documents: DocumentStore;
  actions: DocumentActions;
  onClose: () => void;
}

const POSITIONS: [PageNumberPosition, string][] = [
  ["none", "viewer.doNotAdd"],
  ["bottom-center", "viewer.bottomCenter"],
  ["bottom-right", "viewer.bottomRight"],
  ["top-right", "viewer.topRight"],
];

// Adds the overlays; true when the document was replaced.
export async function addOverlays(documentId: string, choices: OverlayChoices, documents: DocumentStore, actions: Pick<DocumentActions, "replaceContent">, now = new Date()): Promise<boolean> {
  const options = overlayOptions(choices, now);
  if (!options) {
    showToast(translate("viewer.overlayEmpty"), "error");
    return false;
  }
  try {
    await actions.replaceContent(documentId, async (step) => {
      const bytes = await step.export();
      await step.replace(await platform.applyOverlay(bytes, { ...options }, documents.get(documentId)?.password ?? null));
    });
    showToast(translate("viewer.overlayAdded"), "success");
    return true;
  } catch (failure) {
    showToast(translate("viewer.addErrorDetail", { error: errorDetail(failure) }), "error");
    return false;
  }
}

export function OverlayDialog({ documentId, documents, actions, onClose }: Props) {
  const t = useT();
  const [choices, setChoices] = useState<OverlayChoices>(OVERLAY_DEFAULTS);
  const [busy, setBusy] = useState(false);
  const change = (patch: Partial<OverlayChoices>) => setChoices((c) => ({ ...c, ...patch }));
  const submit = async () => {
    if (busy) return;
    setBusy(true);
    try {
      if (await addOverlays(documentId, choices, documents, actions)) onClose();
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="tv-dialog-backdrop" data-modal="" data-testid="overlay-dialog" onKeyDown={(e) => e.key === "Escape" && !busy && onClose()}>
      <form
        className="tv-dialog tv-overlay-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="tv-overlay-title"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <h2 id="tv-overlay-title">{t("viewer.overlayTitle")}</h2>
        <div className="tv-form-grid">
          <label htmlFor="tv-ov-position">{t("viewer.pageNumber")}</label>
          <div className="tv-form-row">
            <select id="tv-ov-position" className="tv-field" value={choices.position} onChange={(e) => change({ position: e.target.value as PageNumberPosition })} data-testid="overlay-position">
              {POSITIONS.map(([value, key]) => (
                <option key={value} value={value}>
                  {t(key)}
                </option>
              ))}
            </select>
            <select className="tv-field" aria-label={t("viewer.pageNumber")} value={choices.format} disabled={choices.position === "none"} onChange={(e) => change({ format: e.target.value })} data-testid="overlay-format">
              {PAGE_NUMBER_FORMATS.map((format) => (
                <option key={format} value={format}>
                  {formatSample(format)}
                </option>
              ))}
            </select>
          </div>
          <label htmlFor="tv-ov-start">{t("viewer.startNumber")}</label>
          <input id="tv-ov-start" className="tv-field tv-field-short" type="number" min={0} value={choices.startNumber} onChange={(e) => change({ startNumber: e.target.value })} data-testid="overlay-start" />
          <label htmlFor="tv-ov-header">{t("viewer.header")}</label>
          <input id="tv-ov-header" className="tv-field" placeholder={t("viewer.headerExample")} value={choices.header} onChange={(e) => change({ header: e.target.value })} data-testid="overlay-header" />
          <label htmlFor="tv-ov-footer">{t("viewer.footer")}</label>
          <input id="tv-ov-footer" className="tv-field" placeholder={t("viewer.footerExample")} value={choices.footer} onChange={(e) => change({ footer: e.target.value })} data-testid="overlay-footer" />
          <span>{t("viewer.date")}</span>
          <label className="tv-form-check">
            <input type="checkbox" checked={choices.date} onChange={(e) => change({ date: e.target.checked })} data-testid="overlay-date" />
            {t("viewer.includeToday")}
          </label>
          <label htmlFor="tv-ov-size">{t("viewer.fontSize")}</label>
          <select id="tv-ov-size" className="tv-field tv-field-short" value={choices.fontSize} onChange={(e) => change({ fontSize: Number(e.target.value) })}>
            {OVERLAY_FONT_SIZES.map((size) => (
              <option key={size} value={size}>
                {size} pt
              </option>
            ))}
          </select>
          <label htmlFor="tv-ov-watermark">{t("viewer.watermark")}</label>
          <input id="tv-ov-watermark" className="tv-field" placeholder={t("viewer.watermarkExample")} value={choices.watermark} onChange={(e) => change({ watermark: e.target.value })} data-testid="overlay-watermark" />
          <label htmlFor="tv-ov-opacity">{t("viewer.watermarkOpacity")}</label>
          <div className="tv-form-row">
            <input id="tv-ov-opacity" type="range" min={5} max={60} value={choices.opacity} disabled={choices.watermark.trim() === ""} onChange={(e) => change({ opacity: Number(e.target.value) })} />
            <span>{choices.opacity}%</span>
          </div>
        </div>
        <p className="tv-help">{t("viewer.overlayWarning")}</p>
        <div className="tv-dialog-buttons">
          <button type="button" className="tv-button" disabled={busy} onClick={onClose}>
            {t("viewer.cancel")}
          </button>
          <button type="submit" className="tv-button tv-button-primary" disabled={busy} data-testid="overlay-add">
            {busy && <Loader2 className="tv-spin" size={14} />} {t("viewer.add")}
          </button>
        </div>
      </form>
    </div>
  );
}
