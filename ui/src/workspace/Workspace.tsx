// The window's workspace: the top strip with the home tab and the document tabs, the home screen
// with the recent files, and one document view per open document (all mounted, the active one shown).
import { useRegistry } from "@embedpdf/core/react";
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { AppWindow, Bug, CircleHelp, FileText, FolderOpen, Keyboard, RefreshCw, ScanLine, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import { createDocumentActions, type DocumentActions } from "../documents/actions";
import { DeskView } from "../desk/DeskView";
import { scanFolders } from "../desk/scanFolders";
import { createDocumentStore, DESK_VIEW, START_VIEW, type DocumentRecord, type DocumentStore, type DocumentView } from "../documents/documentStore";
import { createDrain } from "../documents/handoff";
import { useT } from "../i18n/i18n";
import { CompactLanguagePicker, FullLanguagePicker } from "../i18n/LanguagePicker";
import { isEditableTarget, isKeyIgnored } from "../keys/keys";
import { isPlainKey, keyText, shortcuts } from "../shortcuts/shortcuts";
import { KeyboardHelp } from "../shortcuts/KeyboardHelp";
import { HelpCentre } from "../help/HelpCentre";
import { ProblemReport } from "../help/ProblemReport";
import { UpdateButton, UpdateDialog, UpdateRow, updatesFor, useStartUpdates } from "../help/UpdateControls";
import type { UpdateStore } from "../help/updateStore";
import { installFontCss } from "../annotations/fonts";
import { toolDefaults } from "../annotations/toolDefaults";
import type { PlatformAdapter, RecentFile } from "../platform/types";
import { createViewerBridge } from "../viewer/bridge";
import { DocumentView as DocumentViewPane } from "../docview/DocumentView";
import { installAnnotationGuard } from "../annotate/installGuard";
import { TransferRow } from "../settings/TransferRow";
import { installGlobalKeys, installKeyboardHelpKey } from "./globalKeys";
import { dragStarted, dropIndex, isDetaching } from "./tabDrag";
import { StripScrollButton, TabListButton, useStripOverflow } from "./TabOverflow";
import { nextView, windowTitle } from "./workspaceRules";
import { measureRuntime } from "../measure/runtime";

export const WINDOW_TITLE = "Tavlendo";

// The start-up documents are asked for once per page, however often the workspace mounts.
let startupRequested = false;

function useVersion(platform: PlatformAdapter): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    platform.health().then(
      (health) => live && typeof health?.version === "string" && health.version !== "" && setVersion(health.version),
      (failure) => console.error("health_check failed", failure),
    );
    return () => {
      live = false;
    };
  }, [platform]);
  return version;
}

function formatOpenedAt(value: unknown): string {
  const text = String(value ?? "");
  const date = new Date(text);
  if (!text || Number.isNaN(date.getTime())) return text;
  const two = (n: number) => String(n).padStart(2, "0");
  return `${date.getMonth() + 1}/${date.getDate()} ${two(date.getHours())}:${two(date.getMinutes())}`;
}

function RecentFiles({ platform, actions }: { platform: PlatformAdapter; actions: DocumentActions }) {
  const t = useT();
  const [list, setList] = useState<RecentFile[] | null>(null);
  const reload = () => {
    platform.listRecent().then(
      (files) => setList(Array.isArray(files) ? files : []),
      () => setList([]),
    );
  };
  useEffect(reload, [platform]);
  return (
    <section className="tv-recent" data-testid="recent-files">
      <div className="tv-recent-head">
        <h2>{t("core.recent")}</h2>
        {platform.kind === "desktop" && (
          <button className="tv-icon-button" title={t("core.reload")} aria-label={t("core.reload")} onClick={reload}>
            <RefreshCw size={16} />
          </button>
        )}
      </div>
      {platform.kind !== "desktop" && <p className="tv-muted">{t("core.browserHistory")}</p>}
      {list !== null && list.length === 0 && <p className="tv-muted">{t("core.noneYet")}</p>}
      <ul className="tv-recent-list">
        {(list ?? []).map((file) => {
          const path = String(file.filePath ?? "");
          const exists = file.exists !== false;
          return (
            <li key={path} className="tv-recent-item">
              <button className="tv-plain-button tv-recent-open" disabled={!exists} onClick={() => void actions.openPaths([path])} data-testid="recent-entry">
                <FileText size={20} aria-hidden="true" />
                <span className="tv-recent-text">
                  <span className="tv-recent-name">{String(file.name ?? "")}</span>
                  <span className="tv-recent-path">{exists ? path : t("core.notFoundPath", { path })}</span>
                </span>
                <span className="tv-recent-meta">
                  {typeof file.pageCount === "number" && <span>{t("core.pagesDate", { count: file.pageCount })}</span>}
                  <span>{formatOpenedAt(file.openedAt)}</span>
                </span>
              </button>
              <button
                className="tv-icon-button"
                title={t("core.removeRecent")}
                aria-label={t("core.removeRecent")}
                onClick={() => platform.removeRecent(path).then(reload, reload)}
              >
                <X size={16} />
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export function HomeView({ version, platform, actions, anyDirty, updates }: { version: string | null; platform: PlatformAdapter; actions: DocumentActions; anyDirty: () => boolean; updates: UpdateStore }) {
  const t = useT();
  return (
    <div className="tv-home" data-testid="home">
      <div className="tv-home-card">
        <img className="tv-home-icon" src="/tavlendo-icon.png" alt="" width={96} height={96} draggable={false} />
        <h1 className="tv-home-title">Tavlendo</h1>
        {version && <p className="tv-home-version">{t("core.version", { version })}</p>}
        <p className="tv-home-lead">{t("core.homeLead")}</p>
        <button className="tv-button tv-button-primary tv-home-open" onClick={() => void actions.pickAndOpen()} data-testid="home-open">
          <FolderOpen size={20} aria-hidden="true" />
          {t("core.openPdf")}
        </button>
        <p className="tv-muted">{t("core.dropHint")}</p>
        <FullLanguagePicker />
        {platform.kind === "desktop" && <TransferRow platform={platform} anyDirty={anyDirty} />}
        <UpdateRow updates={updates} />
      </div>
      <RecentFiles platform={platform} actions={actions} />
    </div>
  );
}

interface TabMenu {
  id: string;
  x: number;
  y: number;
}

function TabContextMenu({
  menu,
  documents,
  actions,
  windows,
  onDone,
}: {
  menu: TabMenu;
  documents: DocumentStore;
  actions: DocumentActions;
  windows: boolean;
  onDone: () => void;
}) {
  const t = useT();
  const ids = documents.docs().map((d) => d.id);
  const at = ids.indexOf(menu.id);
  useEffect(() => {
    const close = () => onDone();
    window.addEventListener("pointerdown", close);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("pointerdown", close);
      window.removeEventListener("blur", close);
    };
  }, [onDone]);
  const run = (list: string[]) => {
    onDone();
    void actions.closeMany(list);
  };
  return (
    <div className="tv-context-menu" role="menu" style={{ left: menu.x, top: menu.y }} onPointerDown={(e) => e.stopPropagation()} data-testid="tab-menu">
      {windows && (
        <button
          className="tv-plain-button tv-context-item"
          role="menuitem"
          title={t("company038.newWindowHint")}
          onClick={() => {
            onDone();
            void actions.moveToWindow(menu.id, "side");
          }}
          data-testid="tab-new-window"
        >
          <AppWindow size={14} aria-hidden="true" />
          {t("company038.newWindow")}
        </button>
      )}
      <button className="tv-plain-button tv-context-item" role="menuitem" onClick={() => run([menu.id])}>
        {t("company038.close")}
      </button>
      {ids.length > 1 && (
        <button className="tv-plain-button tv-context-item" role="menuitem" onClick={() => run(ids.filter((id) => id !== menu.id))}>
          {t("company038.closeOthers")}
        </button>
      )}
      {at >= 0 && at < ids.length - 1 && (
        <button className="tv-plain-button tv-context-item" role="menuitem" onClick={() => run(ids.slice(at + 1))}>
          {t("company038.closeRight")}
        </button>
      )}
    </div>
  );
}

function DocumentTab({
  record,
  active,
  documents,
  actions,
  windows,
  onMenu,
  onPress,
}: {
  record: DocumentRecord;
  active: boolean;
  documents: DocumentStore;
  actions: DocumentActions;
  windows: boolean;
  onMenu: (menu: TabMenu) => void;
  onPress: (event: React.PointerEvent<HTMLDivElement>, id: string) => void;
}) {
  const t = useT();
  const tab = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (active) tab.current?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, [active]);
  return (
    <div
      ref={tab}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu({ id: record.id, x: e.clientX, y: e.clientY });
      }}
      className={active ? "tv-doctab tv-doctab-active" : "tv-doctab"}
      title={windows ? `${record.path ?? record.name}\n${t("windows.tab.dragHint")}` : (record.path ?? record.name)}
      data-testid="doc-tab"
      data-document-id={record.id}
      onPointerDown={(e) => {
        if (e.button === 0 && !(e.target as HTMLElement).closest(".tv-doctab-close")) onPress(e, record.id);
      }}
      onMouseDown={(e) => {
        if (e.button === 1) {
          e.preventDefault();
          void actions.close(record.id);
        }
      }}
    >
      <button className="tv-plain-button tv-doctab-main" onClick={() => documents.show({ kind: "doc", id: record.id })}>
        <FileText size={14} aria-hidden="true" />
        <span className="tv-doctab-name">{record.name}</span>
        {record.dirty && (
          <span className="tv-doctab-dirty" title={t("company038.dirty")} data-testid="dirty-mark">
            ●
          </span>
        )}
      </button>
      <button className="tv-doctab-close" title={t("core.closeShortcut")} aria-label={t("core.closeShortcut")} onClick={() => void actions.close(record.id)} data-testid="tab-close">
        <X size={14} />
      </button>
    </div>
  );
}

interface TabDragHint {
  x: number;
  y: number;
  detaching: boolean;
  // Where the tab would drop, in the strip's client coordinates; null while detaching.
  markX: number | null;
}

const EDGE_SCROLL_PX = 24;
const EDGE_SCROLL_STEP = 12;

// Dragging a tab: sideways it reorders the strip; pulled out of the window or well below the strip it
// moves the document to the window under the pointer (or a new one there).
function useTabDrag(documents: DocumentStore, actions: DocumentActions | null, strip: React.RefObject<HTMLDivElement | null>, windows: boolean) {
  const [hint, setHint] = useState<TabDragHint | null>(null);
  const onPress = useCallback(
    (press: React.PointerEvent<HTMLDivElement>, id: string) => {
      const tab = press.currentTarget;
      const start = { x: press.clientX, y: press.clientY };
      let dragging = false;
      let detaching = false;
      let index = -1;
      const tabs = () => [...(strip.current?.querySelectorAll<HTMLElement>('[data-testid="doc-tab"]') ?? [])];
      const from = () => documents.docs().findIndex((d) => d.id === id);
      const onMove = (event: PointerEvent) => {
        if (!dragging) {
          if (!dragStarted(event.clientX - start.x, event.clientY - start.y)) return;
          dragging = true;
          documents.show({ kind: "doc", id });
          try {
            tab.setPointerCapture(event.pointerId);
          } catch {
            // The pointer is already gone: the release below ends the drag.
          }
        }
        const box = strip.current?.getBoundingClientRect();
        if (!box || !strip.current) return;
        detaching = windows && isDetaching({ x: event.clientX, y: event.clientY }, box.bottom, { width: innerWidth, height: innerHeight });
        if (!detaching) {
          if (event.clientX < box.left + EDGE_SCROLL_PX) strip.current.scrollLeft -= EDGE_SCROLL_STEP;
          else if (event.clientX > box.right - EDGE_SCROLL_PX) strip.current.scrollLeft += EDGE_SCROLL_STEP;
        }
        const rects = tabs().map((t) => t.getBoundingClientRect());
        index = dropIndex(
          rects.map((r) => r.left + r.width / 2),
          event.clientX,
          from(),
        );
        const raw = rects.findIndex((r) => r.left + r.width / 2 > event.clientX);
        const markX = raw < 0 ? (rects[rects.length - 1]?.right ?? box.left) : rects[raw].left;
        setHint({ x: event.clientX, y: event.clientY, detaching, markX: detaching ? null : markX });
      };
      // WebKit does not always send pointerup after a pointer capture; mouseup ends the drag then.
      const end = (event: PointerEvent | MouseEvent) => {
        window.removeEventListener("pointermove", onMove);
        window.removeEventListener("pointerup", end);
        window.removeEventListener("mouseup", end);
        window.removeEventListener("pointercancel", end);
        setHint(null);
        if (!dragging || event.type === "pointercancel" || !actions) return;
        if (detaching) void actions.moveToWindow(id, "cursor");
        else if (index >= 0) documents.reorder(id, index);
      };
      window.addEventListener("pointermove", onMove);
      window.addEventListener("pointerup", end);
      window.addEventListener("mouseup", end);
      window.addEventListener("pointercancel", end);
    },
    [documents, actions, strip, windows],
  );
  return { onPress, hint };
}

function TabDragHintView({ hint, windows, stripBox }: { hint: TabDragHint; windows: boolean; stripBox: DOMRect | undefined }) {
  const t = useT();
  const text = hint.detaching ? t("windows.tab.detachHint") : t(windows ? "company038.dragHint" : "company038.reorderHint");
  return (
    <>
      {hint.markX !== null && stripBox && (
        <div className="tv-tab-insert-mark" style={{ left: hint.markX - 1, top: stripBox.top + 4, height: stripBox.height - 8 }} aria-hidden="true" />
      )}
      <div className={hint.detaching ? "tv-tab-drag-hint tv-tab-drag-hint-detach" : "tv-tab-drag-hint"} style={{ left: hint.x + 14, top: hint.y + 14 }} data-testid="tab-drag-hint">
        {text}
      </div>
    </>
  );
}

// For the end-to-end tests (only while the page is driven by WebDriver): what is open and the view.
declare global {
  interface Window {
    __tvDocuments?: () => { docs: DocumentRecord[]; view: DocumentView };
    __tvAnnotations?: (documentId: string) => number[];
  }
}

export function Workspace({ platform }: { platform: PlatformAdapter }) {
  const t = useT();
  const version = useVersion(platform);
  const { registry } = useRegistry();
  const documents = useMemo(() => createDocumentStore(platform.kind === "desktop" ? DESK_VIEW : START_VIEW), [platform]);
  const actions = useMemo(() => (registry ? createDocumentActions(platform, documents, createViewerBridge(registry)) : null), [platform, documents, registry]);
  const docs = useStore(documents.store, (s) => s.docs);
  const view = useStore(documents.store, (s) => s.view);
  const activeRecord = view.kind === "doc" ? docs.find((d) => d.id === view.id) : undefined;
  const { provides: annotation } = useAnnotationCapability();
  const [tabMenu, setTabMenu] = useState<TabMenu | null>(null);
  // The desk opens through openPaths, which also takes DocuWorks files to their conversion.
  const deskOpen = useMemo(
    () => ({ paths: (paths: string[]) => void actions?.openPaths(paths), docuWorks: (path: string) => void actions?.openPaths([path]) }),
    [actions],
  );
  const [keysOpen, setKeysOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [reportOpen, setReportOpen] = useState(false);
  const closeHelp = useCallback(() => setHelpOpen(false), []);
  const closeReport = useCallback(() => setReportOpen(false), []);
  // An update installs only once the other windows are closed and this window's unsaved documents
  // are settled.
  const actionsNow = useRef(actions);
  actionsNow.current = actions;
  const updates = updatesFor(platform, async () => (actionsNow.current ? actionsNow.current.confirmLeave() : false));
  useStartUpdates(platform, updates);
  const closeTabMenu = useCallback(() => setTabMenu(null), []);
  const strip = useRef<HTMLDivElement>(null);
  const windows = platform.supportsWindows;
  const { onPress, hint } = useTabDrag(documents, actions, strip, windows);
  const overflow = useStripOverflow(strip, docs.length);
  const keysOpenNow = useRef(keysOpen);
  keysOpenNow.current = keysOpen;

  useEffect(() => {
    if (navigator.webdriver !== true) return;
    window.__tvDocuments = () => documents.store.getState();
    window.__tvAnnotations = (id) => annotation?.forDocument(id).getAnnotations().map((a) => a.object.type) ?? [];
  }, [documents, annotation]);

  useEffect(() => installGlobalKeys(), []);
  // F1 opens the keyboard help over any dialog; once it is open, its own keys close it.
  useEffect(() => installKeyboardHelpKey(() => setKeysOpen(true), () => keysOpenNow.current), []);
  // Measuring reads the drawing's lines of the open documents through the back end.
  useEffect(() => {
    if (!registry) return;
    const bridge = createViewerBridge(registry);
    return measureRuntime.connect({
      documentPath: (id) => documents.get(id)?.path ?? null,
      exportPage: (id, pageIndex) => bridge.exportPage(id, pageIndex),
      pageGeometry: (bytes, pageIndex, password) => platform.pageGeometry(bytes, pageIndex, password),
      fileGeometry: (id, pageIndex) => {
        const record = documents.get(id);
        const stamp = (record?.snapshot as { stamp?: unknown } | null | undefined)?.stamp;
        if (!record || record.dirty || !record.path || !stamp) return null;
        return platform.filePageGeometry(record.path, stamp, pageIndex, record.password);
      },
    });
  }, [platform, documents, registry]);
  useEffect(() => (registry ? installAnnotationGuard(registry) : undefined), [registry]);

  // The plug-ins are ready once the workspace shows: the tools get their remembered styles.
  useEffect(() => {
    if (annotation) toolDefaults.applyAll(annotation);
  }, [annotation]);

  useEffect(() => installFontCss(), []);

  // Every committed annotation change makes its document dirty.
  useEffect(
    () =>
      annotation?.onAnnotationEvent((event) => {
        if (event.type === "loaded" || !event.committed) return;
        if (documents.get(event.documentId)) documents.update(event.documentId, { dirty: true });
      }),
    [annotation, documents],
  );

  const title = windowTitle(activeRecord);
  useEffect(() => {
    platform.setWindowTitle(title).catch((failure) => console.error("set_title failed", failure));
  }, [platform, title]);

  useEffect(() => {
    if (view.kind === "doc" && registry) createViewerBridge(registry).activate(view.id);
  }, [view, registry]);

  // Start-up documents (window "main", once per page), second launches, drops and the close request.
  useEffect(() => {
    if (!actions) return;
    if (platform.isFirstWindow() && !startupRequested) {
      startupRequested = true;
      platform.startupFiles().then(
        (paths) => Array.isArray(paths) && paths.length > 0 && void actions.openPaths(paths),
        (failure) => console.error("startup_files failed", failure),
      );
    }
    const stops = [
      platform.onOpenFiles((paths) => void actions.openPaths(paths)),
      platform.onFileDrop((sources) => void actions.openSources(sources)),
      platform.onCloseRequested(() => void actions.onWindowCloseRequest()),
    ];
    return () => stops.forEach((stop) => stop());
  }, [platform, actions]);

  // Documents handed over by other windows: taken at start and whenever one is announced.
  useEffect(() => {
    if (!actions) return;
    const drain = createDrain(() => platform.takeHandoff(), (entry) => actions.openHandoff(entry));
    void drain();
    return platform.onHandoff(() => void drain());
  }, [platform, actions]);

  // The window's keys: open, moving between home and the documents.
  useEffect(() => {
    if (!actions) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event)) return;
      const ctrl = event.ctrlKey || event.metaKey;
      // With Shift, GTK's key is ISO_Left_Tab, which can reach the page as "Unidentified": go by the code too.
      if (ctrl && (event.key === "Tab" || event.code === "Tab")) {
        event.preventDefault();
        const state = documents.store.getState();
        documents.show(nextView(state.view, state.docs.map((d) => d.id), event.shiftKey ? -1 : 1));
        return;
      }
      const command = shortcuts.commandForKey(event);
      const text = keyText(event);
      if (command?.id === "open" && text && !(isEditableTarget(event.target) && isPlainKey(text))) {
        event.preventDefault();
        void actions.pickAndOpen();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [actions, documents]);

  return (
    <div className="tv-workspace" data-testid="workspace">
      <header className="tv-topbar">
        <button
          className={view.kind === "desk" ? "tv-tab tv-tab-active" : "tv-tab"}
          title={t("core.deskTitle")}
          aria-current={view.kind === "desk" ? "page" : undefined}
          onClick={() => documents.show(DESK_VIEW)}
          data-testid="desk-tab"
        >
          {t("core.desk")}
        </button>
        <button
          className={view.kind === "home" ? "tv-tab tv-tab-active" : "tv-tab"}
          title={t("core.openTitle")}
          aria-current={view.kind === "home" ? "page" : undefined}
          onClick={() => documents.show({ kind: "home" })}
          data-testid="home-tab"
        >
          {t("core.open")}
        </button>
        {platform.kind === "desktop" && (
          <button
            className="tv-tab tv-tab-icon"
            title={t("updates.scanHint")}
            onClick={() => {
              documents.show(DESK_VIEW);
              scanFolders.setOpen(true);
            }}
            data-testid="scan-button"
          >
            <ScanLine size={16} aria-hidden="true" />
            {t("updates.scan")}
          </button>
        )}
        {overflow.overflowing && <StripScrollButton strip={strip} direction={-1} disabled={overflow.atStart} />}
        <div
          ref={strip}
          className="tv-doctabs"
          role="tablist"
          onWheel={(e) => {
            // The strip scrolls sideways with the wheel (the larger of the two deltas), not with Ctrl.
            if (e.ctrlKey) return;
            e.currentTarget.scrollLeft += Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
          }}
        >
          {actions &&
            docs.map((record) => (
              <DocumentTab key={record.id} record={record} active={activeRecord?.id === record.id} documents={documents}
                actions={actions}
                windows={windows}
                onMenu={setTabMenu}
                onPress={onPress}
              />
            ))}
        </div>
        {overflow.overflowing && <StripScrollButton strip={strip} direction={1} disabled={overflow.atEnd} />}
        {actions && <TabListButton docs={docs} overflowing={overflow.overflowing} documents={documents} actions={actions} />}
        {actions && tabMenu && <TabContextMenu menu={tabMenu} documents={documents} actions={actions} windows={windows} onDone={closeTabMenu} />}
        {hint && <TabDragHintView hint={hint} windows={windows} stripBox={strip.current?.getBoundingClientRect()} />}
        {actions && (
          <button className="tv-icon-button" title={t("company038.openShortcut")} aria-label={t("company038.openShortcut")} onClick={() => void actions.pickAndOpen()} data-testid="open-button">
            <FolderOpen size={18} />
          </button>
        )}
        <div className="tv-topbar-spacer" />
        <CompactLanguagePicker />
        {version && (
          <span className="tv-version-badge" title={t("appVersion.badgeTitle")} onClick={() => setHelpOpen(true)} data-testid="version-badge">
            {t("appVersion.badge", { version })}
          </span>
        )}
        <UpdateButton updates={updates} />
        <button className="tv-icon-button" title={t("core.reportBug")} aria-label={t("core.reportBug")} onClick={() => setReportOpen(true)} data-testid="report-button">
          <Bug size={18} />
        </button>
        <button className="tv-icon-button" title={t("core.shortcutHelp")} aria-label={t("core.shortcutHelp")} onClick={() => setKeysOpen((o) => !o)} data-testid="keys-button">
          <Keyboard size={18} />
        </button>
        <button className="tv-icon-button" title={t("core.help")} aria-label={t("core.help")} onClick={() => setHelpOpen(true)} data-testid="help-button">
          <CircleHelp size={18} />
        </button>
      </header>
      <main className="tv-main">
        {actions && view.kind === "desk" && (
          <DeskView platform={platform} onOpenPaths={deskOpen.paths} onOpenDocuWorks={deskOpen.docuWorks} />
        )}
        {actions && view.kind === "home" && <HomeView version={version} platform={platform} actions={actions} anyDirty={() => documents.docs().some((d) => d.dirty)} updates={updates} />}
        {actions &&
          docs.map((record) => (
            <DocumentViewPane key={`${record.id}:${record.renderRevision}`} documentId={record.id} active={activeRecord?.id === record.id} documents={documents} actions={actions} platform={platform} />
          ))}
      </main>
      {keysOpen && <KeyboardHelp onClose={() => setKeysOpen(false)} />}
      {helpOpen && (
        <HelpCentre
          platform={platform}
          version={version}
          onClose={closeHelp}
          onReport={() => {
            setHelpOpen(false);
            setReportOpen(true);
          }}
        />
      )}
      <UpdateDialog updates={updates} />
      {reportOpen && <ProblemReport platform={platform} documentCount={() => documents.docs().length} onClose={closeReport} />}
    </div>
  );
}
