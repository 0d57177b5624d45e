// The stamp menu: the seven stamps in their colours and a note naming the user of the date seal.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { Stamp } from "lucide-react";
import { useRef, useState } from "react";
import { showToast } from "../dialogs/dialogStore";
import { useT } from "../i18n/i18n";
import { popoverPlace, usePopover } from "../ui/usePopover";
import { startPlacing } from "./placement";
import { STAMPS, stampImage, type StampDef } from "./stamps";
import "../styles/marks.css";

export function StampMenu({ documentId, userName }: { documentId: string; userName: string }) {
  const t = useT();
  const { provides: annotation } = useAnnotationCapability();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  usePopover(root, open, () => setOpen(false));

  const use = async (stamp: StampDef) => {
    setOpen(false);
    if (!annotation) return;
    try {
      const image = await stampImage(stamp, userName);
      startPlacing(annotation, documentId, "stamp", { imageSrc: image.dataUrl, width: image.width, height: image.height });
      showToast(t("viewer.placeStamp", { name: t(stamp.menuKey) }));
    } catch (failure) {
      showToast(String(failure), "error");
    }
  };

  return (
    <div className="tv-popover-anchor" ref={root}>
      <button
        className="tv-icon-button"
        title={t("viewer.stampMenu")}
        aria-label={t("viewer.stamp")}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        data-testid="stamp-menu-button"
      >
        <Stamp size={18} />
      </button>
      {open && (
        <div className="tv-popover tv-stamp-menu" style={popoverPlace(root.current, 300, "start")} role="menu" data-testid="stamp-menu">
          <div className="tv-stamp-grid">
            {STAMPS.map((stamp) => (
              <button
                key={stamp.id}
                role="menuitem"
                className="tv-stamp-choice"
                style={{ color: stamp.color, borderColor: stamp.color, borderRadius: stamp.kind === "date" ? "50%" : undefined }}
                onClick={() => void use(stamp)}
                data-testid={`stamp-${stamp.id}`}
              >
                {t(stamp.menuKey)}
              </button>
            ))}
          </div>
          <p className="tv-popover-note" data-testid="date-stamp-hint">
            {userName ? t("viewer.dateStampHint", { name: userName }) : t("viewer.dateStampHintNoName")}
          </p>
        </div>
      )}
    </div>
  );
}
