// The signature menu: the saved signatures as previews (click places one, a delete button on hover
// removes it), a button that creates a new one, and the note that this is only a visual signature.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { PenLine, Plus, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { startPlacing } from "../stamps/placement";
import { popoverPlace, usePopover } from "../ui/usePopover";
import { widthFromLabel } from "./photo";
import { SignatureDialog } from "./SignatureDialog";
import type { PlatformAdapter } from "../platform/types";
import { createSignatureStore, SIGNATURES_STORAGE_KEY, toBase64, type SignatureEntry } from "./signatureStore";
import "../styles/marks.css";

export const signatures = createSignatureStore(undefined, (failure) => {
  console.error("signatures not stored", failure);
  showToast(translate("viewer.signatureStorageFailed"), "error");
});

// Drawn signatures go in at most 150 × 50 pt.
const DRAWN_BOX = { width: 150, height: 50 };

export function placementOf(entry: SignatureEntry): { imageSrc: string; width: number; height: number } {
  const s = entry.signature;
  if (s.creationType === "upload") {
    const mm = widthFromLabel(s.label) ?? 40;
    const width = (mm * 72) / 25.4;
    return { imageSrc: `data:image/png;base64,${toBase64(s.imageData)}`, width, height: (width * s.imageSize.height) / Math.max(1, s.imageSize.width) };
  }
  const { width: w, height: h } = s.inkData.size;
  const fit = Math.min(DRAWN_BOX.width / Math.max(1, w), DRAWN_BOX.height / Math.max(1, h));
  return { imageSrc: s.previewDataUrl, width: w * fit, height: h * fit };
}

export function SignatureMenu({ documentId, platform }: { documentId: string; platform: PlatformAdapter }) {
  const t = useT();
  const { provides: annotation } = useAnnotationCapability();
  const entries = useStore(signatures.store, (s) => s.entries);
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  usePopover(root, open, () => setOpen(false));

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === SIGNATURES_STORAGE_KEY) signatures.reload();
    };
    window.addEventListener("storage", onStorage);
    return () => window.removeEventListener("storage", onStorage);
  }, []);

  const place = (entry: SignatureEntry) => {
    if (!annotation) return;
    startPlacing(annotation, documentId, "signature", placementOf(entry));
    setOpen(false);
    showToast(t("viewer.placeSignature"));
  };

  return (
    <div className="tv-popover-anchor" ref={root}>
      <button className="tv-icon-button" title={t("viewer.signatureHint")} aria-label={t("viewer.signature")} aria-expanded={open} onClick={() => setOpen((o) => !o)} data-testid="signature-menu-button">
        <PenLine size={18} />
      </button>
      {open && (
        <div className="tv-popover tv-popover-end tv-signature-menu" style={popoverPlace(root.current, 280)} role="menu" data-testid="signature-menu">
          {entries.length === 0 && <p className="tv-muted tv-signature-none">{t("viewer.noSignatures")}</p>}
          <ul className="tv-signature-list">
            {entries.map((entry) => (
              <li key={entry.id} className="tv-signature-item">
                <button className="tv-signature-use" title={t("viewer.useSignature")} aria-label={t("viewer.useSignature")} onClick={() => place(entry)} data-testid="signature-entry">
                  <img src={entry.signature.previewDataUrl} alt="" draggable={false} />
                </button>
                <button className="tv-icon-button tv-signature-delete" title={t("viewer.deleteSignature")} aria-label={t("viewer.deleteSignature")} onClick={() => signatures.remove(entry.id)}>
                  <Trash2 size={14} />
                </button>
              </li>
            ))}
          </ul>
          <button
            className="tv-button tv-signature-new"
            onClick={() => {
              setOpen(false);
              setCreating(true);
            }}
            data-testid="signature-new"
          >
            <Plus size={16} aria-hidden="true" />
            {t("viewer.newSignature")}
          </button>
          <p className="tv-popover-note">{t("viewer.visualSignatureNotice")}</p>
        </div>
      )}
      {creating && (
        <SignatureDialog
          readClipboardImage={() => platform.clipboardImage()}
          onCancel={() => setCreating(false)}
          onSave={(entry) => {
            setCreating(false);
            signatures.add(entry);
            place(entry);
          }}
        />
      )}
    </div>
  );
}
