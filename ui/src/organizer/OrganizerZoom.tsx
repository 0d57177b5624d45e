// The view's zoom controls while it shows the page organizer: they set the thumbnail size.
import { ZoomIn, ZoomOut } from "lucide-react";
import { useStore } from "zustand";
import { useT } from "../i18n/i18n";
import { thumbZoom, ZOOM_STEPS } from "../desk/thumbZoom";

export function OrganizerZoomControls() {
  const t = useT();
  const zoom = useStore(thumbZoom.store, (s) => s.organizer);
  return (
    <>
      <button className="tv-icon-button" title={t("viewer.zoomOut")} aria-label={t("viewer.zoomOut")} disabled={zoom <= ZOOM_STEPS[0]} onClick={() => thumbZoom.step("organizer", -1)}>
        <ZoomOut size={18} />
      </button>
      <select
        className="tv-field tv-zoom-box"
        aria-label={t("viewer.zoom")}
        data-testid="zoom-box"
        value="current"
        onChange={(e) => e.target.value !== "current" && thumbZoom.set("organizer", Number(e.target.value))}
      >
        <option value="current">{Math.round(zoom * 100)}%</option>
        {ZOOM_STEPS.map((step) => (
          <option key={step} value={step}>
            {Math.round(step * 100)}%
          </option>
        ))}
      </select>
      <button className="tv-icon-button" title={t("viewer.zoomIn")} aria-label={t("viewer.zoomIn")} disabled={zoom >= ZOOM_STEPS[ZOOM_STEPS.length - 1]} onClick={() => thumbZoom.step("organizer", 1)}>
        <ZoomIn size={18} />
      </button>
    </>
  );
}
