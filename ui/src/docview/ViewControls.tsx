// The toolbar's view controls of one document: rotating the view (never saved), the two-page view
// and the hand tool, each through the viewer's own plug-in, and the rules that end panning.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { usePan, usePanCapability } from "@embedpdf/plugin-pan/react";
import { useRotate } from "@embedpdf/plugin-rotate/react";
import { SpreadMode, useSpread } from "@embedpdf/plugin-spread/react";
import { BookOpen, Hand, RotateCw } from "lucide-react";
import { useCallback, useEffect, useMemo } from "react";
import { useT } from "../i18n/i18n";
import { isEditableTarget, isKeyIgnored } from "../keys/keys";

// The hand command: the tool goes off and panning turns on, or off when it was on.
export function useHandTool(documentId: string): { toggle: () => void; end: () => void } {
  const { provides: pan } = usePanCapability();
  const { provides: annotation } = useAnnotationCapability();
  const toggle = useCallback(() => {
    const scope = pan?.forDocument(documentId);
    if (!scope) return;
    if (!scope.isPanMode()) annotation?.forDocument(documentId).setActiveTool(null);
    scope.togglePan();
  }, [pan, annotation, documentId]);
  const end = useCallback(() => {
    const scope = pan?.forDocument(documentId);
    if (scope?.isPanMode()) scope.disablePan();
  }, [pan, documentId]);
  return useMemo(() => ({ toggle, end }), [toggle, end]);
}

// Escape and a tool chosen end panning; so does a view that goes inactive or into "pages".
export function usePanRules(documentId: string, listening: boolean): void {
  const { provides: annotation } = useAnnotationCapability();
  const { end } = useHandTool(documentId);
  useEffect(() => {
    if (!listening) end();
  }, [listening, end]);
  useEffect(
    () =>
      annotation?.onActiveToolChange((event) => {
        if (event.documentId === documentId && event.tool) end();
      }),
    [annotation, documentId, end],
  );
  useEffect(() => {
    if (!listening) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !isKeyIgnored(event) && !isEditableTarget(event.target)) end();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [listening, end]);
}

export function ViewControls({ documentId, disabled }: { documentId: string; disabled: boolean }) {
  const t = useT();
  const { provides: rotate } = useRotate(documentId);
  const { provides: spread, spreadMode } = useSpread(documentId);
  const { isPanning } = usePan(documentId);
  const hand = useHandTool(documentId);
  const twoPages = spreadMode === SpreadMode.Odd;
  return (
    <>
      <button className="tv-icon-button" title={t("viewer.rotateViewHint")} aria-label={t("viewer.rotateViewHint")} disabled={disabled} onClick={() => rotate?.rotateForward()} data-testid="rotate-view">
        <RotateCw size={18} />
      </button>
      <button
        className="tv-icon-button"
        title={t("viewer.spreadView")}
        aria-label={t("viewer.spreadView")}
        aria-pressed={twoPages}
        disabled={disabled}
        onClick={() => spread?.setSpreadMode(twoPages ? SpreadMode.None : SpreadMode.Odd)}
        data-testid="spread-view"
      >
        <BookOpen size={18} />
      </button>
      <button className="tv-icon-button" title={t("viewer.panHint")} aria-label={t("viewer.panHint")} aria-pressed={isPanning} disabled={disabled} onClick={hand.toggle} data-testid="hand-tool">
        <Hand size={18} />
      </button>
    </>
  );
}
