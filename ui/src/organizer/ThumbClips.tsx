// The page-clip parts of the thumbnails list, given to it as slots: its keys, context menu, footer
// line and busy text, all working through the document's PageClipboard.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import type { DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { pendingPageChanges } from "../documents/pendingPageChanges";
import { useT } from "../i18n/i18n";
import { platform } from "../platform";
import type { ThumbnailContext, ThumbnailSlots } from "../sidepanel/ThumbnailsTab";
import type { PageClip } from "./pageClip";
import { createPageClipboard, type PageClipboard } from "./pageClipboard";
import { thumbnailClipKey } from "./thumbKeys";
import { pageClips, usePageClip } from "./windowClips";

export function useThumbnailClipSlots(documentId: string, documents: DocumentStore, actions: DocumentActions): ThumbnailSlots {
  const t = useT();
  const [board] = useState(() =>
    createPageClipboard({
      documentId,
      platform,
      documents,
      exportBytes: async (id) => (await actions.exportBytes(id)).bytes,
      replaceContent: actions.replaceContent,
      flushPending: (id) => pendingPageChanges.flush(id),
      clips: pageClips,
    }),
  );
  const busy = useStore(board.busy, (s) => s.busy);
  const clip = usePageClip();
  return useMemo(
    () => ({
      busyText: busy ? t(busy) : null,
      onKey: (event, context) => thumbnailClipKey(event, context, board),
      contextMenu: (at, context, close) => <ThumbClipMenu at={at} context={context} board={board} clip={clip} onClose={close} />,
      footer: clip ? (
        <div className="tv-panel-footer" title={t("company038.clipSource", { from: clip.from })} data-testid="thumb-clip-footer">
          {t("company038.clipCount", { count: clip.count })}
        </div>
      ) : null,
    }),
    [busy, clip, board, t],
  );
}

interface MenuProps {
  at: { x: number; y: number };
  context: ThumbnailContext;
  board: PageClipboard;
  clip: PageClip | null;
  onClose: () => void;
}

// The context menu at the pointer; it closes on a press outside, Escape, a resize, or after a choice.
function ThumbClipMenu({ at, context, board, clip, onClose }: MenuProps) {
  const t = useT();
  useEffect(() => {
    const close = (event: Event) => {
      if (event instanceof KeyboardEvent && event.key !== "Escape") return;
      if (!(event instanceof KeyboardEvent) && (event.target as HTMLElement | null)?.closest?.(".tv-context-menu")) return;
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
  const { pages } = context;
  const left = Math.max(6, Math.min(at.x, window.innerWidth - 226));
  const top = Math.max(6, Math.min(at.y, window.innerHeight - 190));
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
  const pasted = (indices: number[] | null) => indices && context.setSelection(indices);
  return (
    <div className="tv-context-menu" role="menu" style={{ left, top }} data-testid="thumb-clip-menu">
      {item(t("company038.copyPages"), "Ctrl+C", () => void board.copy(pages), { testId: "thumb-copy" })}
      {item(t("company038.cutLabel"), "Ctrl+X", () => void board.cut(pages).then((ok) => ok && context.clearSelection()), { testId: "thumb-cut" })}
      {item(clip ? t("company038.pasteCount", { count: clip.count }) : t("company038.pasteAfter"), "Ctrl+V", () => void board.paste(pages[pages.length - 1]).then(pasted), {
        disabled: !clip,
        testId: "thumb-paste",
      })}
      {item(t("company038.pasteStart"), "", () => void board.paste(-1).then(pasted), { disabled: !clip, testId: "thumb-paste-start" })}
      {item(t("company038.removeLabel"), "Delete", () => void board.remove(pages).then((ok) => ok && context.clearSelection()), { danger: true, testId: "thumb-remove" })}
    </div>
  );
}
