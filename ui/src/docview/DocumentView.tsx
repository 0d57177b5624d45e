// One open document: loading, password and failure states, the toolbar, the pages with their
// layers and the text selection menu, the search panel, and the document's keys.
import { useDocumentState } from "@embedpdf/core/react";
import { PdfAnnotationSubtype, PdfBlendMode, PdfErrorCode, uuidV4, type SearchResult } from "@embedpdf/models";
import { AnnotationLayer, useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { RedactionLayer } from "@embedpdf/plugin-redaction/react";
import { useHistoryCapability } from "@embedpdf/plugin-history/react";
import { GlobalPointerProvider, PagePointerProvider } from "@embedpdf/plugin-interaction-manager/react";
import { Rotate } from "@embedpdf/plugin-rotate/react";
import { RenderLayer } from "@embedpdf/plugin-render/react";
import { Scroller, useScroll, useScrollCapability, type PageLayout } from "@embedpdf/plugin-scroll/react";
import { SearchLayer, useSearch } from "@embedpdf/plugin-search/react";
import { SelectionLayer, useSelectionCapability, type SelectionSelectionMenuProps } from "@embedpdf/plugin-selection/react";
import { TilingLayer } from "@embedpdf/plugin-tiling/react";
import { useViewportCapability, useViewportPlugin, Viewport } from "@embedpdf/plugin-viewport/react";
import { useZoom, useZoomCapability, ZoomMode } from "@embedpdf/plugin-zoom/react";
import { MatchFlag } from "@embedpdf/models";
import {
  AlertTriangle,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ChevronUp,
  Eye,
  LayoutGrid,
  PenLine,
  Loader2,
  Lock,
  Maximize,
  MoveHorizontal,
  PanelLeft,
  Printer,
  Redo2,
  Save,
  SaveAll,
  Search,
  Undo2,
  X,
  ZoomIn,
  ZoomOut,
} from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { useStore } from "zustand";
import { OwnKinds, useAnnotationLayerClass } from "../annotations/own/OwnKinds";
import { useSelectionOutlines } from "../annotations/selectionHandles";
import { ToolHint, useMeasureDocument } from "../measure/MeasureDocument";
import { SnapMarkerLayer } from "../measure/SnapMarkerLayer";
import { annotationRenderers } from "../annotate/renderers";
import { stepUnderline, underlineSegments, unionRect } from "../annotations/own/underline";
import { useViewClipboard, type PasteTarget } from "../clipboard/useViewClipboard";
import { ModeButtons, ModeHint, useModeRules } from "../modes/ModeButtons";
import { PointerOverlay } from "../modes/PointerOverlay";
import { SnapshotLayer } from "../modes/SnapshotLayer";
import { leaveModes } from "../modes/viewModes";
import type { PlatformAdapter } from "../platform/types";
import { RedactionTools } from "../redaction/RedactionTools";
import { GroupMenu, SingleMenu } from "../selection/SelectionMenus";
import { SignatureMenu } from "../signatures/SignatureMenu";
import { StampMenu } from "../stamps/StampMenu";
import { GridLayer } from "../measure/GridLayer";
import { GridMenu } from "../measure/GridMenu";
import { useUserName } from "../stamps/userName";
import { showToast } from "../dialogs/dialogStore";
import type { DocumentActions } from "../documents/actions";
import { errorDetail } from "../documents/actions";
import type { DocumentRecord, DocumentStore } from "../documents/documentStore";
import { useT } from "../i18n/i18n";
import { isEditableTarget, isKeyIgnored, zoomKeyDirection } from "../keys/keys";
import { isPlainKey, keyText, shortcuts, TOOL_COMMAND_PREFIX } from "../shortcuts/shortcuts";
import { toolRequests } from "../keys/toolRequest";
import { AnnotationBar } from "../annotate/AnnotationBar";
import { usePrint } from "../printing/usePrint";
import { cn } from "../ui/cn";
import { PageOrganizer } from "../organizer/PageOrganizer";
import { OrganizerZoomControls } from "../organizer/OrganizerZoom";
import { useThumbnailClipSlots } from "../organizer/ThumbClips";
import { documentModeMemory, switchMode, type ViewMode } from "../organizer/viewModes";
import { pendingPageChanges } from "../documents/pendingPageChanges";
import { requestTextEdit, useTextEdit } from "../overlay/TextEditDialog";
import { OcrButton } from "../ocr/OcrButton";
import { togglePanel } from "../sidepanel/panelStore";
import { SidePanel, usePanel } from "../sidepanel/SidePanel";
import { dropEarlyPage } from "../viewer/earlyPage";
import { EarlyOpening, EarlyPageCover } from "./EarlyPage";
import { scrollRectToTop } from "../viewer/scrollTo";
import { keepInPlaceShift, type PagesBox } from "../viewer/refit";
import { isCancelledTask } from "../viewer/tasks";
import { usePanRules, useHandTool, ViewControls } from "./ViewControls";
import { clampZoom, pageBoxInput, parsePageBox, wheelZoomFactor, ZOOM_PRESETS } from "../viewer/viewMath";

export const SLOW_OPEN_MS = 20_000;

// The commands that still run while the page organizer is shown.
const PAGES_MODE_COMMANDS = new Set(["save", "saveAs", "print", "closeTab", "mode:view", "mode:annotate", "mode:pages"]);

// Defaults of the text markup tools.
export const MARKUP_STYLES = {
  highlight: { type: PdfAnnotationSubtype.HIGHLIGHT, color: "#FFCD45", opacity: 1, blendMode: PdfBlendMode.Multiply },
  underline: { type: PdfAnnotationSubtype.UNDERLINE, color: "#E44234", opacity: 1, blendMode: PdfBlendMode.Normal },
  strikeout: { type: PdfAnnotationSubtype.STRIKEOUT, color: "#E44234", opacity: 1, blendMode: PdfBlendMode.Normal },
} as const;

export type MarkupKind = keyof typeof MARKUP_STYLES;

interface ViewProps {
  documentId: string;
  active: boolean;
  documents: DocumentStore;
  actions: DocumentActions;
  platform: PlatformAdapter;
}

function useRecord(documents: DocumentStore, id: string): DocumentRecord | undefined {
  return useStore(documents.store, (s) => s.docs.find((d) => d.id === id));
}

export function DocumentView({ documentId, active, documents, actions, platform }: ViewProps) {
  const record = useRecord(documents, documentId);
  const state = useDocumentState(documentId);
  useEffect(() => () => dropEarlyPage(documentId), [documentId]);
  if (!record) return null;
  const hidden = { display: active ? "flex" : "none" };
  if (state?.status === "error") {
    const body =
      state.errorCode === PdfErrorCode.Password ? (
        <PasswordForm record={record} actions={actions} incorrect={state.passwordProvided === true} />
      ) : (
        <OpenFailed code={state.errorCode} message={state.error} onClose={() => void actions.close(documentId)} />
      );
    return (
      <section className="tv-docview" style={hidden} data-testid="document-view" data-document-id={documentId}>
        {body}
      </section>
    );
  }
  if (record.earlyPage && !record.replacing && (!state || state.status !== "loaded")) {
    return (
      <section className="tv-docview" style={hidden} data-testid="document-view" data-document-id={documentId}>
        <EarlyOpening record={record} platform={platform} opening={<Opening onClose={() => void actions.close(documentId)} onRetry={() => void actions.retryOpen(documentId)} />} />
      </section>
    );
  }
  if (!state || state.status !== "loaded" || record.replacing) {
    return (
      <section className="tv-docview" style={hidden} data-testid="document-view" data-document-id={documentId}>
        <Opening onClose={() => void actions.close(documentId)} onRetry={record.path ? () => void actions.retryOpen(documentId) : undefined} />
        {active && record.replacing && <ReplacingKeys documentId={documentId} actions={actions} />}
      </section>
    );
  }
  return <LoadedView documentId={documentId} active={active} record={record} actions={actions} documents={documents} platform={platform} />;
}

// While the content is being replaced the pages are gone, but saving and closing still answer (that
// the document is busy) instead of doing nothing.
function ReplacingKeys({ documentId, actions }: { documentId: string; actions: DocumentActions }) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event)) return;
      const command = shortcuts.commandForKey(event)?.id;
      if (command !== "save" && command !== "saveAs" && command !== "closeTab") return;
      event.preventDefault();
      if (command === "closeTab") void actions.close(documentId);
      else void (command === "save" ? actions.save(documentId) : actions.saveAs(documentId));
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [documentId, actions]);
  return null;
}

function Opening({ onClose, onRetry }: { onClose: () => void; onRetry?: () => void }) {
  const t = useT();
  const [slow, setSlow] = useState(false);
  const [retried, setRetried] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSlow(true), SLOW_OPEN_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div className="tv-doc-state" role="status">
      <Loader2 className="tv-spin" size={28} aria-hidden="true" />
      <p>{t("viewer.opening")}</p>
      {slow && !retried && (
        <>
          <p>{t("viewer.openingSlow")}</p>
          <div className="tv-password-buttons">
            <button className="tv-button" onClick={onClose}>
              {t("viewer.close")}
            </button>
            <button
              className="tv-button"
              onClick={() => {
                // The notice hides; a retry that fails leaves the spinner without it.
                setRetried(true);
                onRetry?.();
              }}
            >
              {t("viewer.retry")}
            </button>
          </div>
        </>
      )}
    </div>
  );
}

function OpenFailed({ code, message, onClose }: { code: number | undefined; message: string | null; onClose: () => void }) {
  const t = useT();
  let detail = message || t("viewer.unknownError");
  if (code === PdfErrorCode.WrongFormat) detail = t("viewer.invalidPdf");
  else if (code === PdfErrorCode.Security) detail = t("viewer.pdfSecurityBlocked");
  return (
    <div className="tv-doc-state tv-open-failed" role="alert" data-testid="open-failed">
      <AlertTriangle size={32} aria-hidden="true" />
      <h2>{t("viewer.openFailed")}</h2>
      <p className="tv-open-failed-detail">{detail}</p>
      <button className="tv-button" onClick={onClose}>
        {t("viewer.closeTab")}
      </button>
    </div>
  );
}

function PasswordForm({ record, actions, incorrect }: { record: DocumentRecord; actions: DocumentActions; incorrect: boolean }) {
  const t = useT();
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), [incorrect]);
  return (
    <form
      className="tv-doc-state tv-password"
      data-testid="password-form"
      onSubmit={(event) => {
        event.preventDefault();
        void actions.retryWithPassword(record.id, text);
      }}
    >
      <Lock size={28} aria-hidden="true" />
      <h2>{t("viewer.passwordRequired")}</h2>
      {incorrect && <p className="tv-password-wrong">{t("viewer.passwordIncorrect")}</p>}
      <input
        ref={input}
        className="tv-field"
        type="password"
        aria-label={t("viewer.password")}
        value={text}
        onChange={(e) => setText(e.target.value)}
      />
      <div className="tv-password-buttons">
        <button type="button" className="tv-button" onClick={() => void actions.close(record.id)}>
          {t("viewer.close")}
        </button>
        <button type="submit" className="tv-button tv-button-primary">
          {t("viewer.open")}
        </button>
      </div>
    </form>
  );
}

interface LoadedProps {
  documentId: string;
  active: boolean;
  record: DocumentRecord;
  actions: DocumentActions;
  documents: DocumentStore;
  platform: PlatformAdapter;
}

function LoadedView({ documentId, active, record, actions, documents, platform }: LoadedProps) {
  const t = useT();
  const { state: scrollState } = useScroll(documentId);
  const { state: zoomState } = useZoom(documentId);
  // The viewer's hooks hand out a new per-document object on every render; the effects below that use
  // them would then be torn down and set up again on every render (a Ctrl+wheel zoom waiting for its
  // frame was dropped that way). One object per document instead.
  const { provides: scrolling } = useScrollCapability();
  const { provides: zooming } = useZoomCapability();
  const { provides: history } = useHistoryCapability();
  const scroll = useMemo(() => scrolling?.forDocument(documentId) ?? null, [scrolling, documentId]);
  const zoom = useMemo(() => zooming?.forDocument(documentId) ?? null, [zooming, documentId]);
  const historyScope = useMemo(() => history?.forDocument(documentId), [history, documentId]);
  const { provides: viewport } = useViewportCapability();
  const { provides: annotation } = useAnnotationCapability();
  const annotationScope = useMemo(() => annotation?.forDocument(documentId), [annotation, documentId]);
  const [mode, setModeState] = useState<ViewMode>(() => documentModeMemory.get(documentId));
  const [toolActive, setToolActive] = useState(false);
  const { plugin: viewportPlugin } = useViewportPlugin();
  const [searchOpen, setSearchOpen] = useState(false);
  const [pageText, setPageText] = useState<string | null>(null);
  const [, setHistoryTick] = useState(0);
  const pagesRef = useRef<HTMLDivElement>(null);
  const pageBox = useRef<HTMLInputElement>(null);
  const totalPages = scrollState.totalPages;
  const currentPage = scrollState.currentPage;
  const print = usePrint(documentId, documents, actions, currentPage);
  const textEdit = useTextEdit(documentId, documents, actions);
  const clipSlots = useThumbnailClipSlots(documentId, documents, actions);
  const modeRef = useRef(mode);
  modeRef.current = mode;
  const setMode = useCallback(
    async (target: ViewMode) => setModeState(await switchMode(documentId, modeRef.current, target, pendingPageChanges)),
    [documentId],
  );
  const pagesMode = mode === "pages";
  // The snapshot and the pointer end when the view enters "pages", and no annotation stays selected
  // there (the organizer's keys would reach it).
  useEffect(() => {
    if (!pagesMode) return;
    leaveModes(documentId);
    annotationScope?.deselectAnnotation();
  }, [pagesMode, documentId, annotationScope]);
  // A view that becomes inactive while in "pages" applies its pending page changes.
  useEffect(() => {
    if (!active && modeRef.current === "pages") void pendingPageChanges.flush(documentId);
  }, [active, documentId]);
  const panel = usePanel(documentId);
  const versionDeps = useMemo(
    () => ({ platform, documents, onRestored: (id: string, bytes: Uint8Array, patch: Partial<DocumentRecord>) => actions.reloadWith(id, bytes, { ...patch, dirty: false }) }),
    [documents, actions],
  );
  // The key handler reads the page from here: it is registered in an effect, which runs after the page
  // shown has already changed.
  const currentPageRef = useRef(currentPage);
  currentPageRef.current = currentPage;

  useEffect(() => historyScope?.onHistoryChange(() => setHistoryTick((n) => n + 1)), [historyScope]);

  // The bars above the pages come and go (annotate mode, a tool's style row) without the page moving
  // on screen: the scale stays (only a window resize refits) and the view scrolls by as much as the
  // pages' top edge moved.
  useLayoutEffect(() => {
    const element = pagesRef.current;
    const scroller = element?.querySelector<HTMLElement>(".tv-viewport");
    if (!element || !scroller) return;
    const measure = (): PagesBox => {
      const box = element.getBoundingClientRect();
      return { top: box.top, height: box.height, window: { width: window.innerWidth, height: window.innerHeight } };
    };
    let before = measure();
    // Where the view was scrolled to before a change: a view that grows is pulled back inside its
    // content at once, and its scroll event can come before the observer; that scroll is the change's
    // own, not the person's, and is not taken. Kept unrounded, as the view scrolls by whole pixels
    // and the bars can be a fraction of one high.
    let scrolled = scroller.scrollTop;
    const onScroll = () => {
      const now = measure();
      if (now.top !== before.top || now.height !== before.height) return;
      if (Math.abs(scroller.scrollTop - scrolled) >= 1) scrolled = scroller.scrollTop;
    };
    scroller.addEventListener("scroll", onScroll);
    const observer = new ResizeObserver(() => {
      const after = measure();
      const shift = keepInPlaceShift(before, after);
      before = after;
      if (shift === 0) return;
      const wanted = scrolled + shift;
      scroller.scrollTop = wanted;
      scrolled = Math.abs(scroller.scrollTop - wanted) < 1 ? wanted : scroller.scrollTop;
    });
    observer.observe(element);
    return () => {
      observer.disconnect();
      scroller.removeEventListener("scroll", onScroll);
    };
  }, []);

  // A document reopened with new content under the same id keeps the viewport closed until its zoom is
  // worked out, which happened while no viewport was shown: work it out again once the view is there.
  // Checked for a while, as the view's first size report can come a little later. The fresh view then
  // starts at the top of page 1: the zoom keeps the middle of the view in place, which from the zoom the
  // view had before would leave it part of a page down (the top of page 1 cut off).
  useEffect(() => {
    let tries = 0;
    const timer = setInterval(() => {
      if (!zoom || !viewport || ++tries > 100) return clearInterval(timer);
      if (viewport.isGated(documentId)) {
        zoom.requestZoom(zoom.getState().zoomLevel);
        if (!viewport.isGated(documentId)) {
          viewportPlugin?.setViewportScrollMetrics(documentId, { scrollTop: 0, scrollLeft: 0 });
          viewport.forDocument(documentId).scrollTo({ x: 0, y: 0, behavior: "instant" });
        }
      } else clearInterval(timer);
    }, 100);
    return () => clearInterval(timer);
  }, [zoom, viewport, viewportPlugin, documentId]);

  // Outside annotate mode no tool stays active.
  useEffect(() => {
    if (mode !== "annotate" && annotationScope?.getActiveTool()) annotationScope.setActiveTool(null);
  }, [mode, annotationScope]);

  useEffect(() => {
    if (!annotationScope) return;
    setToolActive(annotationScope.getActiveTool() !== null);
    return annotationScope.onActiveToolChange((tool) => setToolActive(tool !== null));
  }, [annotationScope]);

  const docState = useDocumentState(documentId);
  const userName = useUserName(platform);
  // In "pages" the organizer has the keys: none reach the pages underneath.
  const listening = active && !pagesMode;
  useModeRules(documentId, listening);
  usePanRules(documentId, listening);
  const hand = useHandTool(documentId);
  useMeasureDocument(documentId, active);
  // Pastes go onto the current page, at the centre of its visible part.
  const pasteTarget = useCallback((): PasteTarget | null => {
    const pageIndex = Math.max(0, currentPage - 1);
    const page = docState?.document?.pages[pageIndex];
    if (!page) return null;
    let visible: PasteTarget["visible"] = null;
    const element = pagesRef.current?.querySelector<HTMLElement>(`.tv-page[data-page-index="${pageIndex}"]`);
    const area = pagesRef.current?.getBoundingClientRect();
    if (element && area) {
      const box = element.getBoundingClientRect();
      const perPx = page.size.width / Math.max(1, box.width);
      const left = Math.max(box.left, area.left);
      const top = Math.max(box.top, area.top);
      const right = Math.min(box.right, area.right);
      const bottom = Math.min(box.bottom, area.bottom);
      if (right > left && bottom > top) {
        visible = { origin: { x: (left - box.left) * perPx, y: (top - box.top) * perPx }, size: { width: (right - left) * perPx, height: (bottom - top) * perPx } };
      }
    }
    return { pageIndex, page: page.size, visible, rotated: (docState?.rotation ?? 0) !== 0 || (page.rotation ?? 0) !== 0 };
  }, [currentPage, docState]);
  useViewClipboard(documentId, listening, platform, pasteTarget);

  const zoomBy = useCallback(
    (factor: number, center?: { vx: number; vy: number }) => {
      if (!zoom) return;
      zoom.requestZoom(clampZoom(zoom.getState().currentZoomLevel * factor), center);
    },
    [zoom],
  );

  // Ctrl+wheel over the pages: factors collected per animation frame, applied around the pointer.
  useEffect(() => {
    const element = pagesRef.current;
    if (!element) return;
    let pending = 1;
    let frame = 0;
    let center: { vx: number; vy: number } | undefined;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      pending *= wheelZoomFactor(event.deltaY, event.deltaMode);
      const box = element.getBoundingClientRect();
      center = { vx: event.clientX - box.left, vy: event.clientY - box.top };
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          const factor = pending;
          pending = 1;
          zoomBy(factor, center);
        });
      }
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      element.removeEventListener("wheel", onWheel);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [zoomBy]);

  const scrollByPx = useCallback(
    (dy: number) => {
      const scope = viewport?.forDocument(documentId);
      if (!scope) return;
      const metrics = scope.getMetrics();
      scope.scrollTo({ x: metrics.scrollLeft, y: Math.max(0, metrics.scrollTop + dy), behavior: "instant" });
    },
    [viewport, documentId],
  );

  // The viewer sets the new page at once but moves the view only on the next frame; a scroll event of
  // the old position arriving before that frame counts the page again from there (Home then the right
  // arrow, pressed quickly, ended on page 3). The view moves here at once, so every later scroll event
  // reads the position of the page asked for.
  const goToPage = useCallback(
    (page: number) => {
      if (!scroll) return;
      const element = pagesRef.current?.querySelector<HTMLElement>(".tv-viewport");
      const stop = viewportPlugin?.onScrollRequest(documentId, ({ x, y }) => element?.scrollTo({ left: x, top: y, behavior: "instant" }));
      try {
        scroll.scrollToPage({ pageNumber: page, behavior: "instant" });
      } finally {
        stop?.();
      }
    },
    [scroll, viewportPlugin, documentId],
  );

  const { provides: selection } = useSelectionCapability();
  // Ctrl+C without selected annotations copies the selected page text, as the selection menu does.
  const copySelectedText = useCallback((): boolean => {
    if (!selection || (annotationScope?.getSelectedAnnotations().length ?? 0) > 0) return false;
    const scope = selection.forDocument(documentId);
    if (scope.getFormattedSelection().length === 0) return false;
    scope.copyToClipboard();
    return true;
  }, [selection, annotationScope, documentId]);

  const runCommand = useCallback(
    (id: string): boolean => {
      if (modeRef.current === "pages" && !PAGES_MODE_COMMANDS.has(id)) return false;
      switch (id) {
        case "save":
          if (!record.saving) void actions.save(documentId);
          return true;
        case "saveAs":
          if (!record.saving) void actions.saveAs(documentId);
          return true;
        case "closeTab":
          void actions.close(documentId);
          return true;
        case "print":
          void print.start();
          return true;
        case "mode:view":
        case "mode:pages":
          void setMode(id === "mode:view" ? "view" : "pages");
          return true;
        case "search":
          setSearchOpen(true);
          return true;
        case "gotoPage":
          pageBox.current?.focus();
          return true;
        case "fitPage":
          zoom?.requestZoom(ZoomMode.FitPage);
          return true;
        case "fitWidth":
          zoom?.requestZoom(ZoomMode.FitWidth);
          return true;
        case "actualSize":
          zoom?.requestZoom(1);
          return true;
        case "sidebar":
          togglePanel(documentId);
          return true;
        case "mode:annotate":
          void setMode("annotate");
          return true;
        case "hand":
          hand.toggle();
          return true;
        default:
          if (id.startsWith(TOOL_COMMAND_PREFIX)) {
            hand.end();
            toolRequests.requestTool(documentId, id.slice(TOOL_COMMAND_PREFIX.length));
            void setMode("annotate");
            return true;
          }
          return false;
      }
    },
    [actions, documentId, record.saving, zoom, print.start, setMode, hand],
  );

  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event)) return;
      const editable = isEditableTarget(event.target);
      const command = shortcuts.commandForKey(event);
      const text = keyText(event);
      if (command && text && !(editable && isPlainKey(text))) {
        if (command.id !== "open" && runCommand(command.id)) event.preventDefault();
        return;
      }
      if (editable || modeRef.current === "pages") return;
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key;
      if (ctrl && !event.shiftKey && key.toLowerCase() === "z") {
        event.preventDefault();
        historyScope?.undo();
      } else if (ctrl && (key.toLowerCase() === "y" || (event.shiftKey && key.toLowerCase() === "z"))) {
        event.preventDefault();
        historyScope?.redo();
      } else if (zoomKeyDirection(event)) {
        event.preventDefault();
        if (zoomKeyDirection(event) === "in") zoom?.zoomIn();
        else zoom?.zoomOut();
      } else if (ctrl && !event.shiftKey && key.toLowerCase() === "c" && copySelectedText()) {
        // WebKit's own copy would put its private data there and no text.
        event.preventDefault();
      } else if (ctrl) {
        return;
      } else if (key === "Home" || key === "End") {
        event.preventDefault();
        goToPage(key === "Home" ? 1 : totalPages);
      } else if (key === "PageDown" || key === "PageUp" || (key === " " && !(event.target instanceof HTMLButtonElement))) {
        event.preventDefault();
        const height = viewport?.forDocument(documentId).getMetrics().clientHeight ?? 0;
        scrollByPx((key === "PageUp" || (key === " " && event.shiftKey) ? -1 : 1) * 0.9 * height);
      } else if (key === "ArrowDown" || key === "ArrowUp") {
        event.preventDefault();
        scrollByPx(key === "ArrowDown" ? 60 : -60);
      } else if (key === "ArrowRight" || key === "ArrowLeft") {
        // From the page the view shows, not the scroll plug-in's own count, which can lag behind a jump
        // that has just happened.
        event.preventDefault();
        goToPage(Math.min(Math.max(currentPageRef.current + (key === "ArrowRight" ? 1 : -1), 1), totalPages));
      }
      // Escape (tool off, selection cleared, snapshot ended) is handled with the view's modes.
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [active, runCommand, historyScope, zoom, goToPage, totalPages, scrollByPx, viewport, documentId, copySelectedText]);

  const leavePageBox = () => {
    if (pageText !== null) {
      const page = parsePageBox(pageText, totalPages);
      if (page !== null) goToPage(page);
    }
    setPageText(null);
  };

  const zoomPercent = Math.round((zoomState.currentZoomLevel || 1) * 100);
  const zoomMode = zoomState.zoomLevel;

  return (
    <section className="tv-docview" style={{ display: active ? "flex" : "none" }} data-testid="document-view" data-document-id={documentId}>
      <div className="tv-toolbar" role="toolbar">
        <button className="tv-icon-button" title={t("viewer.sidebarShortcut")} aria-label={t("viewer.sidebarShortcut")} aria-pressed={panel.open} onClick={() => togglePanel(documentId)} data-testid="panel-toggle">
          <PanelLeft size={18} />
        </button>
        <span className="tv-separator" />
        <button className="tv-icon-button" title={t("viewer.saveShortcut")} aria-label={t("viewer.saveShortcut")} disabled={record.saving} onClick={() => void actions.save(documentId)} data-testid="save">
          {record.saving ? <Loader2 className="tv-spin" size={18} /> : <Save size={18} />}
        </button>
        <button className="tv-icon-button" title={t("viewer.saveAsShortcut")} aria-label={t("viewer.saveAsShortcut")} disabled={record.saving} onClick={() => void actions.saveAs(documentId)} data-testid="save-as">
          <SaveAll size={18} />
        </button>
        <button className="tv-icon-button" title={t("viewer.printShortcut")} aria-label={t("viewer.printShortcut")} disabled={print.printing} onClick={() => void print.start()} data-testid="print">
          {print.printing ? <Loader2 className="tv-spin" size={18} /> : <Printer size={18} />}
        </button>
        <span className="tv-separator" />
        <button className="tv-icon-button" title={t("viewer.undoShortcut")} aria-label={t("viewer.undoShortcut")} disabled={!historyScope?.canUndo()} onClick={() => historyScope?.undo()}>
          <Undo2 size={18} />
        </button>
        <button className="tv-icon-button" title={t("viewer.redoShortcut")} aria-label={t("viewer.redoShortcut")} disabled={!historyScope?.canRedo()} onClick={() => historyScope?.redo()}>
          <Redo2 size={18} />
        </button>
        <span className="tv-separator" />
        <div className="tv-mode-switch" role="group">
          <button className={cn("tv-mode-button", mode === "view" && "tv-mode-active")} aria-pressed={mode === "view"} onClick={() => void setMode("view")} data-testid="mode-view">
            <Eye size={16} /> {t("viewer.viewMode")}
          </button>
          <button className={cn("tv-mode-button", mode === "annotate" && "tv-mode-active")} aria-pressed={mode === "annotate"} onClick={() => void setMode("annotate")} data-testid="mode-annotate">
            <PenLine size={16} /> {t("viewer.annotateMode")}
          </button>
          <button className={cn("tv-mode-button", pagesMode && "tv-mode-active")} aria-pressed={pagesMode} onClick={() => void setMode("pages")} data-testid="mode-pages">
            <LayoutGrid size={16} /> {t("viewer.organizeMode")}
          </button>
        </div>
        <div className="tv-topbar-spacer" />
        <button className="tv-icon-button" title={t("viewer.previousPage")} aria-label={t("viewer.previousPage")} disabled={pagesMode || currentPage <= 1} onClick={() => goToPage(currentPage - 1)}>
          <ChevronLeft size={18} />
        </button>
        <input
          ref={pageBox}
          className="tv-field tv-page-box"
          aria-label={t("viewer.pageNumber")}
          data-testid="page-box"
          inputMode="numeric"
          disabled={pagesMode}
          value={pageText ?? String(currentPage)}
          onFocus={(e) => {
            setPageText(String(currentPage));
            e.currentTarget.select();
          }}
          onChange={(e) => setPageText(pageBoxInput(e.target.value))}
          onKeyDown={(e: ReactKeyboardEvent<HTMLInputElement>) => {
            if (e.key === "Enter") e.currentTarget.blur();
          }}
          onBlur={leavePageBox}
        />
        <span className="tv-page-count" data-testid="page-count">/ {totalPages}</span>
        <button className="tv-icon-button" title={t("viewer.nextPage")} aria-label={t("viewer.nextPage")} disabled={pagesMode || currentPage >= totalPages} onClick={() => goToPage(currentPage + 1)}>
          <ChevronRight size={18} />
        </button>
        <span className="tv-separator" />
        {pagesMode ? (
          <OrganizerZoomControls />
        ) : (
          <>
            <button className="tv-icon-button" title={t("viewer.zoomOut")} aria-label={t("viewer.zoomOut")} onClick={() => zoom?.zoomOut()}>
              <ZoomOut size={18} />
            </button>
            <select
              className="tv-field tv-zoom-box"
              aria-label={t("viewer.zoom")}
              data-testid="zoom-box"
              value="current"
              onChange={(e) => {
                const v = e.target.value;
                if (v === "fit-width") zoom?.requestZoom(ZoomMode.FitWidth);
                else if (v === "fit-page") zoom?.requestZoom(ZoomMode.FitPage);
                else if (v !== "current") zoom?.requestZoom(Number(v));
              }}
            >
              <option value="current">{zoomPercent}%</option>
              <option value="fit-width">{t("viewer.fitWidth")}</option>
              <option value="fit-page">{t("viewer.fitPage")}</option>
              {ZOOM_PRESETS.map((p) => (
                <option key={p} value={p}>
                  {Math.round(p * 100)}%
                </option>
              ))}
            </select>
            <button className="tv-icon-button" title={t("viewer.zoomIn")} aria-label={t("viewer.zoomIn")} onClick={() => zoom?.zoomIn()}>
              <ZoomIn size={18} />
            </button>
          </>
        )}
        <button className="tv-icon-button" title={t("updates.fitWidth")} aria-label={t("updates.fitWidth")} aria-pressed={zoomMode === ZoomMode.FitWidth} disabled={pagesMode} onClick={() => zoom?.requestZoom(ZoomMode.FitWidth)}>
          <MoveHorizontal size={18} />
        </button>
        <button className="tv-icon-button" title={t("updates.fitPage")} aria-label={t("updates.fitPage")} aria-pressed={zoomMode === ZoomMode.FitPage} disabled={pagesMode} onClick={() => zoom?.requestZoom(ZoomMode.FitPage)} data-testid="fit-page">
          <Maximize size={18} />
        </button>
        <span className="tv-separator" />
        <ViewControls documentId={documentId} disabled={pagesMode} />
        <ModeButtons documentId={documentId} disabled={pagesMode} />
        <button className="tv-icon-button" title={t("viewer.searchShortcut")} aria-label={t("viewer.searchShortcut")} aria-pressed={searchOpen} disabled={pagesMode} onClick={() => setSearchOpen((o) => !o)} data-testid="search-toggle">
          <Search size={18} />
        </button>
        <OcrButton documentId={documentId} disabled={pagesMode} documents={documents} actions={actions} />
      </div>
      {mode === "annotate" && (
        <AnnotationBar
          documentId={documentId}
          extra={
            <>
              <StampMenu documentId={documentId} userName={userName} />
              <SignatureMenu documentId={documentId} platform={platform} />
              <RedactionTools documentId={documentId} documents={documents} />
              <GridMenu />
            </>
          }
        />
      )}
      <OwnKinds documentId={documentId} active={active} pageCount={totalPages} annotating={mode === "annotate"} />
      <div className="tv-docbody">
        {panel.open && <SidePanel record={record} history={versionDeps} thumbnailSlots={clipSlots} />}
        <div className="tv-pages" ref={pagesRef}>
          {toolActive && <ToolHint documentId={documentId} />}
          {/* Over the pages, which keep their size (and the viewer its layout) underneath. */}
          {pagesMode && <PageOrganizer documentId={documentId} active={active} onDone={() => void setMode("view")} documents={documents} actions={actions} />}
          {/* The hand tool drags the view from anywhere over it. */}
          <GlobalPointerProvider documentId={documentId} style={{ position: "absolute", inset: 0 }}>
            <Viewport documentId={documentId} className="tv-viewport">
              <Scroller documentId={documentId} renderPage={(layout) => <PageCanvas documentId={documentId} layout={layout} platform={platform} annotating={mode === "annotate"} />} />
            </Viewport>
          </GlobalPointerProvider>
          <PointerOverlay documentId={documentId} />
          <ModeHint documentId={documentId} />
          <EarlyPageCover documentId={documentId} pages={pagesRef} />
        </div>
        {searchOpen && !pagesMode && <SearchPanel documentId={documentId} onClose={() => setSearchOpen(false)} />}
      </div>
      {print.dialog}
      {textEdit.dialog}
    </section>
  );
}

function PageCanvas({ documentId, layout, platform, annotating }: { documentId: string; layout: PageLayout; platform: PlatformAdapter; annotating: boolean }) {
  const { pageIndex, width, height } = layout;
  const layerClass = useAnnotationLayerClass(documentId);
  // Thin selections get their resize handles outside them, so that a press on them moves them.
  const outlines = useSelectionOutlines(documentId, pageIndex);
  // The layers are laid out on the unturned page; the view's rotation turns them all together.
  return (
    <Rotate
      documentId={documentId}
      pageIndex={pageIndex}
      className="tv-page"
      data-tv-document-id={documentId}
      data-page-index={pageIndex}
      style={{ width, height }}
      onDragStart={(e) => e.preventDefault()}
    >
      <PagePointerProvider documentId={documentId} pageIndex={pageIndex} style={{ width, height }}>
        <RenderLayer documentId={documentId} pageIndex={pageIndex} scale={1} style={{ position: "absolute", inset: 0, width, height, pointerEvents: "none" }} />
        <TilingLayer documentId={documentId} pageIndex={pageIndex} style={{ position: "absolute", inset: 0, pointerEvents: "none" }} />
        <SearchLayer documentId={documentId} pageIndex={pageIndex} highlightColor="rgba(255, 213, 0, 0.35)" activeHighlightColor="rgba(255, 120, 0, 0.5)" />
        <SelectionLayer documentId={documentId} pageIndex={pageIndex} selectionMenu={(props) => <TextSelectionMenu documentId={documentId} {...props} />} />
        <RedactionLayer documentId={documentId} pageIndex={pageIndex} />
        <GridLayer documentId={documentId} pageIndex={pageIndex} width={width} shown={annotating} />
        <AnnotationLayer
          documentId={documentId}
          pageIndex={pageIndex}
          annotationRenderers={annotationRenderers}
          className={layerClass}
          selectionOutline={outlines.selectionOutline}
          groupSelectionOutline={outlines.groupSelectionOutline}
          selectionMenu={(props) => <SingleMenu documentId={documentId} props={props} />}
          groupSelectionMenu={(props) => <GroupMenu documentId={documentId} props={props} />}
        />
        <SnapMarkerLayer documentId={documentId} pageIndex={pageIndex} />
        <SnapshotLayer documentId={documentId} pageIndex={pageIndex} width={width} height={height} platform={platform} />
      </PagePointerProvider>
    </Rotate>
  );
}

function TextSelectionMenu({ documentId, menuWrapperProps, placement, selected }: SelectionSelectionMenuProps & { documentId: string }) {
  const t = useT();
  const { provides: selection } = useSelectionCapability();
  const { provides: annotation } = useAnnotationCapability();
  if (!selected) return null;
  const markup = (kind: MarkupKind) => {
    if (!selection || !annotation) return;
    const scope = selection.forDocument(documentId);
    // The tool's current defaults (the person's last colour), else the built-in ones.
    const style = { ...MARKUP_STYLES[kind], ...(annotation.getTool(kind)?.defaults as Partial<(typeof MARKUP_STYLES)[MarkupKind]> | undefined) };
    const notes = annotation.forDocument(documentId);
    for (const part of scope.getFormattedSelection()) {
      if (part.segmentRects.length === 0) continue;
      // A new underline steps below earlier underlines of the same words.
      const segmentRects = kind === "underline" ? stepUnderline(part.segmentRects, underlineSegments(notes.getAnnotations({ pageIndex: part.pageIndex }))) : part.segmentRects;
      notes.createAnnotation(part.pageIndex, {
        id: uuidV4(),
        type: style.type,
        pageIndex: part.pageIndex,
        rect: unionRect(segmentRects),
        segmentRects,
        color: style.color,
        strokeColor: (style as { strokeColor?: string }).strokeColor ?? style.color,
        opacity: style.opacity,
        blendMode: style.blendMode,
        created: new Date(),
      } as Parameters<typeof notes.createAnnotation>[1]);
    }
    scope.clear();
  };
  const copy = () => {
    selection?.forDocument(documentId).copyToClipboard();
    selection?.forDocument(documentId).clear();
  };
  const position = placement.suggestTop ? { bottom: "calc(100% + 8px)" } : { top: "calc(100% + 8px)" };
  return (
    <div {...menuWrapperProps}>
      <div className="tv-selection-menu" style={{ position: "absolute", left: 0, pointerEvents: "auto", ...position }} data-testid="selection-menu" onPointerDown={(e) => e.stopPropagation()}>
        <button className="tv-menu-button" onClick={copy}>
          {t("viewer.copy")}
        </button>
        <button className="tv-menu-button" onClick={() => markup("highlight")} data-testid="markup-highlight">
          {t("viewer.highlight")}
        </button>
        <button className="tv-menu-button" onClick={() => markup("underline")} data-testid="markup-underline">
          {t("viewer.underline")}
        </button>
        <button className="tv-menu-button" onClick={() => markup("strikeout")} data-testid="markup-strikeout">
          {t("viewer.strikeout")}
        </button>
        <button className="tv-menu-button" title={t("viewer.editSelectedText")} onClick={() => requestTextEdit(documentId)} data-testid="edit-text">
          {t("viewer.editText")}
        </button>
      </div>
    </div>
  );
}

const SEARCH_DELAY_MS = 250;

function SearchPanel({ documentId, onClose }: { documentId: string; onClose: () => void }) {
  const t = useT();
  const { provides: search, state } = useSearch(documentId);
  const { provides: scroll } = useScroll(documentId);
  const { provides: viewport } = useViewportCapability();
  const [query, setQuery] = useState("");
  const [matchCase, setMatchCase] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => () => search?.stopSearch(), [search]);

  useEffect(() => {
    if (!search) return;
    search.setFlags(matchCase ? [MatchFlag.MatchCase] : []);
    const trimmed = query.trim();
    const timer = setTimeout(() => {
      if (!trimmed) {
        search.stopSearch();
        return;
      }
      search.searchAllPages(trimmed).wait(
        () => undefined,
        // Closing the panel or a newer query stops this search: no failure to show.
        (failure) => {
          if (!isCancelledTask(failure)) showToast(errorDetail(failure), "error");
        },
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [query, matchCase, search]);

  // The plug-in does not scroll to the active result: put its first rectangle 40 px below the top.
  const showResult = useCallback(
    (index: number) => {
      if (!search || !scroll || !viewport) return;
      const result: SearchResult | undefined = search.getState().results[index];
      if (!result || result.rects.length === 0) return;
      scrollRectToTop(scroll, viewport, documentId, result.pageIndex, result.rects[0]);
    },
    [search, scroll, viewport, documentId],
  );
  useEffect(() => search?.onActiveResultChange(showResult), [search, showResult]);

  const results = state.results ?? [];
  const hasQuery = query.trim() !== "";
  return (
    <aside className="tv-search" data-testid="search-panel">
      <div className="tv-search-row">
        <input
          ref={input}
          className="tv-field tv-search-input"
          placeholder={t("viewer.searchPlaceholder")}
          aria-label={t("viewer.searchPlaceholder")}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              if (search) showResult(e.shiftKey ? search.previousResult() : search.nextResult());
            } else if (e.key === "Escape") {
              e.preventDefault();
              onClose();
            }
          }}
        />
        <button className="tv-icon-button" title={t("viewer.previousResult")} aria-label={t("viewer.previousResult")} onClick={() => search?.previousResult()}>
          <ChevronUp size={16} />
        </button>
        <button className="tv-icon-button" title={t("viewer.nextResult")} aria-label={t("viewer.nextResult")} onClick={() => search?.nextResult()}>
          <ChevronDown size={16} />
        </button>
        <button className="tv-icon-button" title={t("viewer.closeSearch")} aria-label={t("viewer.closeSearch")} onClick={onClose}>
          <X size={16} />
        </button>
      </div>
      <label className="tv-search-case">
        <input type="checkbox" checked={matchCase} onChange={(e) => setMatchCase(e.target.checked)} />
        {t("viewer.matchCase")}
      </label>
      <div className="tv-search-status" data-testid="search-status">
        {state.loading ? (
          <Loader2 className="tv-spin" size={16} />
        ) : results.length > 0 ? (
          t("viewer.searchCount", { current: state.activeResultIndex + 1, total: results.length })
        ) : hasQuery ? (
          t("viewer.noMatches")
        ) : null}
      </div>
      <ol className="tv-search-results">
        {results.map((result, index) => (
          <li key={`${result.pageIndex}-${result.charIndex}`}>
            <button
              className={index === state.activeResultIndex ? "tv-plain-button tv-search-result tv-search-result-active" : "tv-plain-button tv-search-result"}
              onClick={() => search && showResult(search.goToResult(index))}
            >
              <span className="tv-search-page">{t("viewer.pageLabel", { page: result.pageIndex + 1 })}</span>
              <span className="tv-search-context">
                {result.context.truncatedLeft ? "…" : ""}
                {result.context.before}
                <mark>{result.context.match}</mark>
                {result.context.after}
                {result.context.truncatedRight ? "…" : ""}
              </span>
            </button>
          </li>
        ))}
      </ol>
      <p className="tv-search-hint">{t("viewer.searchOcrHint")}</p>
    </aside>
  );
}
