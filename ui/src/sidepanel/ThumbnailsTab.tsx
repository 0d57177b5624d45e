// The page thumbnails: each page's image with its number, its annotation count and sticky tags, and
// the selection of pages. The page clipboard's keys, menu, footer and busy layer come in as slots.
import { PdfErrorCode } from "@embedpdf/models";
import { useAnnotation } from "@embedpdf/plugin-annotation/react";
import { useScroll } from "@embedpdf/plugin-scroll/react";
import { ThumbnailsPane, useThumbnailCapability, type ThumbMeta } from "@embedpdf/plugin-thumbnail/react";
import { Loader2 } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { useT } from "../i18n/i18n";
import { isEditableTarget } from "../keys/keys";
import { pageMarks, type PageMarks, type TrackedLike } from "./annotationList";
import { clickPage, contextPage, NO_SELECTION, pagesToWorkOn, selectAll, selectPages, type PageSelection } from "./selection";

// What the page clipboard works with: the pages chosen (the selection, else the current page) and
// the selection itself.
export interface ThumbnailContext {
  pages: number[];
  pageCount: number;
  selection: PageSelection;
  setSelection(pages: readonly number[]): void;
  clearSelection(): void;
}

export interface ThumbnailSlots {
  // Text of a running page operation: the list is covered and takes no keys meanwhile.
  busyText?: string | null;
  // A key pressed in the list (not in a text field); true when the slot handled it.
  onKey?(event: KeyboardEvent<HTMLElement>, context: ThumbnailContext): boolean;
  // The context menu for the pages at the pointer; close() removes it.
  contextMenu?(at: { x: number; y: number }, context: ThumbnailContext, close: () => void): ReactNode;
  // Lines under the list (such as the page clip waiting to be pasted).
  footer?: ReactNode;
}

export const THUMB_WIDTH = 132;

function ThumbImage({ documentId, meta }: { documentId: string; meta: ThumbMeta }) {
  const { provides: thumbs } = useThumbnailCapability();
  const [url, setUrl] = useState<string | null>(null);
  const current = useRef<string | null>(null);
  const [tick, setTick] = useState(0);
  useEffect(() => thumbs?.forDocument(documentId).onRefreshPages((pages) => pages.includes(meta.pageIndex) && setTick((n) => n + 1)), [thumbs, documentId, meta.pageIndex]);
  useEffect(() => {
    if (!thumbs) return;
    let done = false;
    const task = thumbs.forDocument(documentId).renderThumb(meta.pageIndex, (window.devicePixelRatio || 1) * 2);
    task.wait(
      (blob) => {
        done = true;
        // The new picture replaces the one shown and frees it.
        if (current.current) URL.revokeObjectURL(current.current);
        current.current = URL.createObjectURL(blob);
        setUrl(current.current);
      },
      () => undefined,
    );
    return () => {
      if (!done) task.abort({ code: PdfErrorCode.Cancelled, message: "thumbnail slot gone" });
    };
  }, [thumbs, documentId, meta.pageIndex, tick]);
  useEffect(
    () => () => {
      if (current.current) URL.revokeObjectURL(current.current);
      current.current = null;
    },
    [],
  );
  return url ? <img className="tv-thumb-img" src={url} alt="" draggable={false} style={{ width: meta.width, height: meta.height }} /> : <div className="tv-thumb-img" style={{ width: meta.width, height: meta.height }} />;
}

function Marks({ marks }: { marks: PageMarks | undefined }) {
  const t = useT();
  if (!marks) return null;
  return (
    <>
      <span className="tv-thumb-badge" title={t("updates.annotationCount", { count: marks.count })} data-testid="thumb-badge">
        {marks.count}
      </span>
      {marks.tags.map((tag, index) => (
        <span key={index} className="tv-thumb-tag" style={{ top: 22 + index * 18 }} title={tag.full || t("updates.sticky")} data-testid="thumb-tag">
          {tag.text || t("updates.sticky")}
        </span>
      ))}
    </>
  );
}

export function ThumbnailsTab({ documentId, slots }: { documentId: string; slots?: ThumbnailSlots }) {
  const t = useT();
  const { provides: scroll, state: scrollState } = useScroll(documentId);
  const { state: annotationState } = useAnnotation(documentId);
  const [selection, setSelectionState] = useState<PageSelection>(NO_SELECTION);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const pageCount = scrollState.totalPages;
  const current = scrollState.currentPage - 1;
  const busy = slots?.busyText ?? null;

  const marks = useMemo(() => pageMarks(Object.values(annotationState.byUid ?? {}) as unknown as TrackedLike[]), [annotationState.byUid]);

  const context = (sel: PageSelection = selection): ThumbnailContext => ({
    pages: pagesToWorkOn(sel, pageCount, Math.max(0, current)),
    pageCount,
    selection: sel,
    setSelection: (pages) => setSelectionState(selectPages(pages)),
    clearSelection: () => setSelectionState(NO_SELECTION),
  });

  const onClick = (event: MouseEvent, page: number) => {
    const ctrl = event.ctrlKey || event.metaKey;
    setSelectionState((s) => clickPage(s, page, { ctrl, shift: event.shiftKey }));
    if (!ctrl && !event.shiftKey) scroll?.scrollToPage({ pageNumber: page + 1, behavior: "instant" });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (busy || isEditableTarget(event.target)) return;
    if (slots?.onKey?.(event, context())) {
      event.preventDefault();
      return;
    }
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "a") {
      event.preventDefault();
      setSelectionState(selectAll(pageCount));
    } else if (event.key === "Escape" && selection.selected.length > 0) {
      event.preventDefault();
      event.stopPropagation();
      setSelectionState(NO_SELECTION);
    }
  };

  const onContextMenu = (event: MouseEvent, page: number) => {
    if (!slots?.contextMenu) return;
    event.preventDefault();
    setSelectionState((s) => contextPage(s, page));
    setMenu({ x: event.clientX, y: event.clientY });
  };

  const selected = new Set(selection.selected);
  return (
    <div className="tv-thumbs" data-testid="thumbs-tab">
      <ThumbnailsPane documentId={documentId} className="tv-thumbs-list" tabIndex={0} title={t("company038.thumbHint")} onKeyDown={onKeyDown}>
        {(meta: ThumbMeta) => {
          const page = meta.pageIndex;
          const isSelected = selected.has(page);
          const state = isSelected ? "selected" : page === current ? "current" : "plain";
          return (
            <div
              key={page}
              className="tv-thumb-slot"
              style={{ top: meta.top, height: meta.wrapperHeight, padding: meta.padding ?? 0 }}
              data-page-index={page}
              data-testid="thumb"
              data-state={state}
              onClick={(e) => onClick(e, page)}
              onContextMenu={(e) => onContextMenu(e, page)}
            >
              <div className={`tv-thumb-frame tv-thumb-${state}`} style={{ width: meta.width, height: meta.height }}>
                <ThumbImage documentId={documentId} meta={meta} />
                <Marks marks={marks.get(page)} />
              </div>
              <div className={isSelected ? "tv-thumb-label tv-thumb-label-selected" : "tv-thumb-label"} style={{ height: meta.labelHeight }}>
                {page + 1}
              </div>
            </div>
          );
        }}
      </ThumbnailsPane>
      {selection.selected.length > 1 && <div className="tv-panel-footer">{t("company038.selectedPages", { count: selection.selected.length })}</div>}
      {slots?.footer}
      {menu && slots?.contextMenu?.(menu, context(), () => setMenu(null))}
      {busy && (
        <div className="tv-thumbs-busy" role="status">
          <Loader2 className="tv-spin" size={24} aria-hidden="true" />
          <span>{busy}</span>
        </div>
      )}
    </div>
  );
}
