// The page-clip parts of the thumbnails list: the context menu, the footer and the busy layer. The
// list mounts them with its PageClipboard (usePageClipboard).
import { Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { pendingPageChanges } from "../documents/pendingPageChanges";
import { useT } from "../i18n/i18n";
import { platform } from "../platform";
import type { PageClip } from "./pageClip";
import { createPageClipboard, type PageClipboard } from "./pageClipboard";
import { pageClips, usePageClip } from "./windowClips";

export function usePageClipboard(documentId: string, documents: DocumentStore, actions: DocumentActions): { board: PageClipboard; busy: string | null; clip: PageClip | null } {
  const [board] = useState(() =>
    createPageClipboard({
      documentId,
      platform,
      documents,
      exportBytes: async (id) => (await actions.exportBytes(id)).bytes,
      reloadWith: actions.reloadWith,
      flushPending: (id) => pendingPageChanges.flush(id),
      clips: pageClips,
    }),
  );
  const busy = useStore(board.busy, (s) => s.busy);
  return { board, busy, clip: usePageClip() };
}

export function BusyLayer({ text }: { text: string | null }) {
  const t = useT();
  if (!text) return null;
  return (
    <div className="tv-busy-layer" role="status" data-testid="busy-layer">
      <Loader2 className="tv-spin" size={24} />
      <span>{t(text)}</span>
    </div>
  );
}

export function ThumbClipFooter({ selectedCount, clip }: { selectedCount: number; clip: PageClip | null }) {
  const t = useT();
  if (selectedCount <= 1 && !clip) return null;
  return (
    <div className="tv-thumb-clip-footer" data-testid="thumb-clip-footer">
      {selectedCount > 1 && <span>{t("company038.selectedPages", { count: selectedCount })}</span>}
      {clip && <span title={t("company038.clipSource", { from: clip.from })}>{t("company038.clipCount", { count: clip.count })}</span>}
    </div>
  );
}

interface MenuProps {
  x: number;
  y: number;
  clip: PageClip | null;
  onCopy: () => void;
  onCut: () => void;
  onPaste: () => void;
  onPasteStart: () => void;
  onRemove: () => void;
  onClose: () => void;
}

// The context menu at the pointer; it closes on a press outside, Escape, or after a choice.
export function ThumbClipMenu({ x, y, clip, onCopy, onCut, onPaste, onPasteStart, onRemove, onClose }: MenuProps) {
  const t = useT();
  useEffect(() => {
    const close = (event: Event) => {
      if (event instanceof KeyboardEvent && event.key !== "Escape") return;
      if (event instanceof PointerEvent && (event.target as HTMLElement | null)?.closest(".tv-context-menu")) return;
      onClose();
    };
    window.addEventListener("pointerdown", close, true);
    window.addEventListener("keydown", close, true);
    window.addEventListener("resize", onClose);
    return () => {
      window.removeEventListener("pointerdown", close, true);
      window.removeEventListener("keydown", close, true);
      window.removeEventListener("resize", onClose);
    };
  }, [onClose]);
  const left = Math.max(6, Math.min(x, window.innerWidth - 226));
  const top = Math.max(6, Math.min(y, window.innerHeight - 190));
  const item = (label: string, shortcut: string, action: () => void, options: { disabled?: boolean; danger?: boolean; testId: string }) => (
    <button
      className={options.danger ? "tv-menu-item tv-menu-danger" : "tv-menu-item"}
      disabled={options.disabled}
      data-testid={options.testId}
      onClick={() => {
        onClose();
        action();
      }}
    >
      <span>{label}</span>
      <kbd>{shortcut}</kbd>
    </button>
  );
  return (
    <div className="tv-context-menu" role="menu" style={{ left, top }} data-testid="thumb-clip-menu">
      {item(t("company038.copyPages"), "Ctrl+C", onCopy, { testId: "thumb-copy" })}
      {item(t("company038.cutLabel"), "Ctrl+X", onCut, { testId: "thumb-cut" })}
      {item(clip ? t("company038.pasteCount", { count: clip.count }) : t("company038.pasteAfter"), "Ctrl+V", onPaste, { disabled: !clip, testId: "thumb-paste" })}
      {item(t("company038.pasteStart"), "", onPasteStart, { disabled: !clip, testId: "thumb-paste-start" })}
      {item(t("company038.removeLabel"), "Delete", onRemove, { danger: true, testId: "thumb-remove" })}
    </div>
  );
}
