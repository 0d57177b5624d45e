// Redaction: a button that toggles the viewer's redaction mode (marked areas and text become pending
// black boxes) and, while any are pending, a danger button that applies them all after a warning.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { useRedaction } from "@embedpdf/plugin-redaction/react";
import { Eraser, ShieldAlert } from "lucide-react";
import { useEffect } from "react";
import { showDialog, showToast } from "../dialogs/dialogStore";
import type { DocumentStore } from "../documents/documentStore";
import { useT } from "../i18n/i18n";

export function RedactionTools({ documentId, documents }: { documentId: string; documents: DocumentStore }) {
  const t = useT();
  const { state, provides: redaction } = useRedaction(documentId);
  const { provides: annotation } = useAnnotationCapability();

  // Picking an annotation tool ends the redaction mode.
  useEffect(
    () =>
      annotation?.onActiveToolChange((event) => {
        if (event.documentId === documentId && event.tool && redaction?.isRedactActive()) redaction.endRedact();
      }),
    [annotation, redaction, documentId],
  );

  // A redaction that was written marks the document changed.
  useEffect(
    () =>
      redaction?.onRedactionEvent((event) => {
        if (event.type === "commit" && event.success && documents.get(documentId)) documents.update(documentId, { dirty: true });
      }),
    [redaction, documents, documentId],
  );

  const toggle = () => {
    annotation?.forDocument(documentId).setActiveTool(null);
    redaction?.toggleRedact();
  };

  const apply = async () => {
    if (!redaction) return;
    const { choice } = await showDialog({
      title: t("viewer.redactConfirm"),
      message: t("viewer.redactWarning"),
      buttons: [
        { label: t("support.common.cancel"), value: false },
        { label: t("viewer.applyPermanent"), value: true, primary: true, danger: true },
      ],
    });
    if (choice !== true) return;
    redaction.commitAllPending().wait(
      () => showToast(t("viewer.redactApplied"), "success"),
      (failure) => showToast(t("viewer.redactFailed", { error: String((failure.reason as { message?: string })?.message ?? failure.type) }), "error"),
    );
  };

  return (
    <>
      <button
        className="tv-icon-button"
        title={t("viewer.redactHint")}
        aria-label={t("viewer.redact")}
        aria-pressed={state.isRedacting}
        onClick={toggle}
        data-testid="redact-button"
      >
        <Eraser size={18} />
      </button>
      {state.pendingCount > 0 && (
        <button className="tv-button tv-button-danger tv-redact-apply" onClick={() => void apply()} data-testid="redact-apply">
          <ShieldAlert size={16} aria-hidden="true" />
          {t("viewer.applyRedactionCount", { count: state.pendingCount })}
        </button>
      )}
    </>
  );
}
