// The toolbar's pointer and snapshot buttons, the hint shown while either mode is on, and the rules
// that end them: a tool or the snapshot ends the pointer, Escape ends the snapshot, and both end
// when the view goes inactive.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { Crop, Presentation } from "lucide-react";
import { useEffect } from "react";
import { useStore } from "zustand";
import { showToast } from "../dialogs/dialogStore";
import { useT } from "../i18n/i18n";
import { isEditableTarget, isKeyIgnored } from "../keys/keys";
import { endLaser, endSnapshot, leaveModes, startLaser, startSnapshot, viewModes } from "./viewModes";

export function useModeRules(documentId: string, active: boolean): void {
  const { provides: annotation } = useAnnotationCapability();
  useEffect(() => {
    if (!active) leaveModes(documentId);
  }, [active, documentId]);
  useEffect(() => () => leaveModes(documentId), [documentId]);
  useEffect(
    () =>
      annotation?.onActiveToolChange((event) => {
        if (event.documentId === documentId && event.tool) endLaser(documentId);
      }),
    [annotation, documentId],
  );
  // Escape ends the snapshot, switches the tool off and clears the selection.
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || isKeyIgnored(event) || isEditableTarget(event.target)) return;
      if (viewModes.getState().snapshot === documentId) {
        event.preventDefault();
        endSnapshot(documentId);
      }
      const scope = annotation?.forDocument(documentId);
      if (scope?.getActiveTool()) scope.setActiveTool(null);
      scope?.deselectAnnotation();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, documentId, annotation]);
}

export function ModeButtons({ documentId, disabled }: { documentId: string; disabled?: boolean }) {
  const t = useT();
  const { provides: annotation } = useAnnotationCapability();
  const laser = useStore(viewModes, (s) => s.laser === documentId);
  const snapshot = useStore(viewModes, (s) => s.snapshot === documentId);
  const toolOff = () => annotation?.forDocument(documentId).setActiveTool(null);
  return (
    <>
      <button
        className="tv-icon-button"
        title={t("updates.pointer")}
        aria-label={t("updates.pointer")}
        aria-pressed={laser}
        disabled={disabled}
        onClick={() => {
          if (laser) return endLaser(documentId);
          toolOff();
          startLaser(documentId);
        }}
        data-testid="pointer-button"
      >
        <Presentation size={18} />
      </button>
      <button
        className="tv-icon-button"
        title={t("updates.snapshot")}
        aria-label={t("updates.snapshot")}
        aria-pressed={snapshot}
        disabled={disabled}
        onClick={() => {
          if (snapshot) return endSnapshot(documentId);
          toolOff();
          startSnapshot(documentId);
          showToast(t("updates.snapshotHint"));
        }}
        data-testid="snapshot-button"
      >
        <Crop size={18} />
      </button>
    </>
  );
}

export function ModeHint({ documentId }: { documentId: string }) {
  const t = useT();
  const laser = useStore(viewModes, (s) => s.laser === documentId);
  const snapshot = useStore(viewModes, (s) => s.snapshot === documentId);
  if (!laser && !snapshot) return null;
  return (
    <div className="tv-mode-hint" role="status" data-testid="mode-hint">
      {t(laser ? "updates.laserHint" : "updates.snapshotHint")}
    </div>
  );
}
