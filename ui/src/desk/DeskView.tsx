// The desk: a folder browser over the user's document folders (known folders, favourites,
// breadcrumbs), the folder as cards with thumbnails or as a list, its file operations, and the scan
// panel beside it.
import { useVirtualizer } from "@tanstack/react-virtual";
import {
  ArrowUp,
  ExternalLink,
  FolderOpen,
  FolderPlus,
  LayoutGrid,
  Merge,
  List as ListIcon,
  Loader2,
  Pencil,
  RefreshCw,
  ScanLine,
  Star,
  Trash2,
  ZoomIn,
  ZoomOut,
} from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent, type RefObject } from "react";
import { useStore } from "zustand";
import { showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import { hasKey, translate, useT } from "../i18n/i18n";
import { useLocale } from "../i18n/locale";
import { isEditableTarget, isKeyIgnored, useCtrlWheelZoom, zoomKeyDirection } from "../keys/keys";
import type { PlatformAdapter } from "../platform/types";
import { cn } from "../ui/cn";
import "./desk.css";
import { DeskCard, DeskRow, type EntryHandlers } from "./EntryViews";
import { droppedPaths, endDrag, isOwnDrag, PATHS_TYPE, SCAN_TYPE, startDrag } from "./dragToken";
import { createDeskOperations } from "./operations";
import { breadcrumbs, lastComponent, parentFolder } from "./paths";
import { cardThumbWidth, clickSelection, readEntries, readLocations, visibleEntries, type Entry, type Location, type SortKey } from "./rules";
import { ScanPanel } from "./ScanPanel";
import { scanFolders } from "./scanFolders";
import { defaultStorage, FAVORITES_KEY, LAST_FOLDER_KEY, readText, readTextList, readViewMode, VIEW_KEY, writeJson, writeText, type DeskViewMode } from "./storage";
import { thumbZoom, ZOOM_STEPS } from "./thumbZoom";

export interface DeskViewProps {
  platform: PlatformAdapter;
  onOpenPaths(paths: string[]): void;
  onOpenDocuWorks(path: string): void;
}

const storage = defaultStorage();
const CARD_MIN_WIDTH = 150;
const CARD_TEXT_HEIGHT = 44;
const CARD_GAP = 12;
const ROW_HEIGHT = 32;
const SORT_LABELS: Record<SortKey, string> = { date: "viewer.sortDate", size: "viewer.sortSize", kind: "viewer.sortKind", name: "viewer.sortName" };

interface Listing {
  entries: Entry[];
  loading: boolean;
  error: string | null;
}

export function DeskView(props: DeskViewProps) {
  if (props.platform.kind !== "desktop") return <DeskDesktopOnly />;
  return <Desk {...props} />;
}

function DeskDesktopOnly() {
  const t = useT();
  return (
    <div className="tv-desk tv-desk-unavailable" data-testid="desk">
      <p className="tv-muted">{t("viewer.deskDesktopOnly")}</p>
    </div>
  );
}

function Desk({ platform, onOpenPaths, onOpenDocuWorks }: DeskViewProps) {
  const t = useT();
  useLocale(); // dates and sizes follow the language
  const [locations, setLocations] = useState<Location[]>([]);
  const [folder, setFolder] = useState<string | null>(null);
  const [listing, setListing] = useState<Listing>({ entries: [], loading: false, error: null });
  const [filter, setFilter] = useState("");
  const [sort, setSort] = useState<SortKey>("date");
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const [mode, setModeState] = useState<DeskViewMode>(() => readViewMode(storage));
  const zoom = useStore(thumbZoom.store, (s) => s.desk);
  const [favorites, setFavorites] = useState<string[]>(() => readTextList(storage, FAVORITES_KEY));
  const [busy, setBusy] = useState(0);
  const [scanRefresh, setScanRefresh] = useState(0);
  const [scanDropOver, setScanDropOver] = useState(false);
  const scanOpen = useStore(scanFolders.store, (s) => s.open);
  const listingRef = useRef<HTMLDivElement>(null);
  const filterRef = useRef<HTMLInputElement>(null);
  const crumbsRef = useRef<HTMLDivElement>(null);
  const generation = useRef(0);

  const operations = useMemo(() => createDeskOperations(platform, { busy: (delta) => setBusy((b) => b + delta) }), [platform]);

  const setMode = useCallback((next: DeskViewMode) => {
    setModeState(next);
    writeText(storage, VIEW_KEY, next);
  }, []);

  // Lists `path`; `select` (when given) becomes the selection, else the selection keeps what still exists.
  const list = useCallback(
    async (path: string, select?: string[]) => {
      const mine = ++generation.current;
      setListing((l) => ({ ...l, loading: true }));
      try {
        const entries = readEntries(await platform.deskList(path));
        if (mine !== generation.current) return;
        setListing({ entries, loading: false, error: null });
        writeText(storage, LAST_FOLDER_KEY, path);
        const present = new Set(entries.map((e) => e.path));
        setSelected((s) => new Set((select ?? [...s]).filter((p) => present.has(p))));
      } catch (failure) {
        if (mine !== generation.current) return;
        setListing({ entries: [], loading: false, error: errorDetail(failure) });
      }
    },
    [platform],
  );

  const navigate = useCallback(
    (path: string) => {
      setFolder(path);
      setSelected(new Set());
      setAnchor(null);
      setListing({ entries: [], loading: true, error: null });
      void list(path, []);
    },
    [list],
  );

  // Start: the known folders; the stored last folder, else the first known one.
  useEffect(() => {
    let live = true;
    platform.deskKnownFolders().then(
      (answer) => {
        if (!live) return;
        const known = readLocations(answer);
        setLocations(known);
        const start = readText(storage, LAST_FOLDER_KEY) || known[0]?.path;
        if (start) navigate(start);
      },
      (failure) => {
        console.error("desk_known_folders failed", failure);
        const start = readText(storage, LAST_FOLDER_KEY);
        if (live && start) navigate(start);
      },
    );
    return () => {
      live = false;
    };
  }, [platform, navigate]);

  useEffect(() => {
    const bar = crumbsRef.current;
    if (bar) bar.scrollLeft = bar.scrollWidth;
  }, [folder]);

  const shown = useMemo(() => visibleEntries(listing.entries, filter, sort), [listing.entries, filter, sort]);
  const order = useMemo(() => shown.map((e) => e.path), [shown]);
  const selectedEntries = useMemo(() => shown.filter((e) => selected.has(e.path)), [shown, selected]);

  const refresh = useCallback(() => {
    if (folder) void list(folder);
  }, [folder, list]);

  // Opening: a lone folder is entered; images open together as one document, the others one by one.
  const openEntries = useCallback(
    (entries: Entry[]) => {
      if (entries.length === 1 && entries[0].kind === "folder") {
        navigate(entries[0].path);
        return;
      }
      const images = entries.filter((e) => e.kind === "image").map((e) => e.path);
      const pdfs = entries.filter((e) => e.kind === "pdf").map((e) => e.path);
      if (images.length > 0) onOpenPaths(images);
      if (pdfs.length > 0) onOpenPaths(pdfs);
      for (const e of entries) if (e.kind === "xdw" || e.kind === "xbd") onOpenDocuWorks(e.path);
    },
    [navigate, onOpenPaths, onOpenDocuWorks],
  );

  const rename = useCallback(async () => {
    if (selectedEntries.length !== 1 || !folder) return;
    const renamed = await operations.rename(selectedEntries[0]);
    await list(folder, renamed ? [renamed] : undefined);
  }, [selectedEntries, folder, operations, list]);

  const createFolder = useCallback(async () => {
    if (!folder) return;
    await operations.createFolder(folder);
    await list(folder);
  }, [folder, operations, list]);

  const trash = useCallback(async () => {
    if (!folder || selectedEntries.length === 0) return;
    if (await operations.trash(selectedEntries)) setSelected(new Set());
    await list(folder);
  }, [folder, selectedEntries, operations, list]);

  const merge = useCallback(async () => {
    if (!folder) return;
    const made = await operations.merge(folder, selectedEntries);
    await list(folder, made ? [made] : undefined);
  }, [folder, selectedEntries, operations, list]);

  const importInto = useCallback(
    async (paths: string[], target: string) => {
      const imported = await operations.importInto(paths, target);
      setScanRefresh((n) => n + 1);
      if (folder) await list(folder, imported && target === folder ? imported : undefined);
    },
    [folder, operations, list],
  );

  const reveal = useCallback(async () => {
    const first = selectedEntries[0];
    const target = first ? first.path : folder;
    if (!target) return;
    try {
      if (first) await platform.revealInExplorer(first.path);
      else await platform.openFolder(target);
    } catch (failure) {
      showToast(translate("deskNav.openFailed", { name: lastComponent(target), detail: errorDetail(failure) }), "error");
    }
  }, [selectedEntries, folder, platform]);

  const pickFolder = useCallback(async () => {
    try {
      const chosen = await platform.pickFolder();
      if (chosen) navigate(chosen);
    } catch (failure) {
      console.error("folder dialog failed", failure);
    }
  }, [platform, navigate]);

  const toggleFavorite = useCallback(() => {
    if (!folder) return;
    setFavorites((list) => {
      const next = list.includes(folder) ? list.filter((f) => f !== folder) : [...list, folder];
      writeJson(storage, FAVORITES_KEY, next);
      return next;
    });
  }, [folder]);

  // Zoom: in from the list view shows the cards; out at the smallest step shows the list.
  const zoomStep = useCallback(
    (direction: 1 | -1) => {
      if (mode === "list") {
        if (direction === 1) setMode("cards");
        return;
      }
      if (direction === -1 && zoom === ZOOM_STEPS[0]) setMode("list");
      else thumbZoom.step("desk", direction);
    },
    [mode, zoom, setMode],
  );
  const zoomReset = useCallback(() => {
    thumbZoom.set("desk", 1);
    setMode("cards");
  }, [setMode]);
  useCtrlWheelZoom(listingRef, (direction) => zoomStep(direction === "in" ? 1 : -1));

  const handlers = useMemo<EntryHandlers>(
    () => ({
      onClick(entry: Entry, event: MouseEvent) {
        event.stopPropagation();
        const next = clickSelection(order, selected, anchor, entry.path, { ctrl: event.ctrlKey || event.metaKey, shift: event.shiftKey });
        setSelected(next.selected);
        setAnchor(next.anchor);
      },
      onOpen: (entry: Entry) => openEntries([entry]),
      onDragStart(entry: Entry, event: DragEvent) {
        const paths = selected.has(entry.path) ? order.filter((p) => selected.has(p)) : [entry.path];
        startDrag(event.dataTransfer, PATHS_TYPE, paths);
      },
      onDragEnd: () => endDrag(),
      onDropOnFolder(target: Entry, event: DragEvent) {
        const moving = droppedPaths(event.dataTransfer, PATHS_TYPE);
        const scanned = moving ? null : droppedPaths(event.dataTransfer, SCAN_TYPE);
        event.preventDefault();
        event.stopPropagation();
        endDrag();
        if (moving) {
          void operations.move(moving, target.path).then(() => (folder ? list(folder) : undefined));
        } else if (scanned) {
          void importInto(scanned, target.path);
        }
      },
    }),
    [order, selected, anchor, openEntries, operations, folder, list, importInto],
  );

  // The desk's keys.
  const live = useRef({ shown, selectedEntries, busy, folder, openEntries, rename, trash, navigate, refresh, zoomStep, zoomReset });
  live.current = { shown, selectedEntries, busy, folder, openEntries, rename, trash, navigate, refresh, zoomStep, zoomReset };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event)) return;
      const s = live.current;
      const ctrl = event.ctrlKey || event.metaKey;
      const zoomDir = zoomKeyDirection(event);
      if (zoomDir) {
        event.preventDefault();
        s.zoomStep(zoomDir === "in" ? 1 : -1);
        return;
      }
      if (ctrl && (event.key === "0" || event.key === "1")) {
        event.preventDefault();
        s.zoomReset();
        return;
      }
      if (ctrl && event.key.toLowerCase() === "f") {
        event.preventDefault();
        filterRef.current?.focus();
        filterRef.current?.select();
        return;
      }
      if (event.key === "F5") {
        event.preventDefault();
        s.refresh();
        return;
      }
      if (isEditableTarget(event.target)) {
        if (event.key === "Escape") (event.target as HTMLElement).blur();
        return;
      }
      if (ctrl && event.key.toLowerCase() === "a") {
        event.preventDefault();
        setSelected(new Set(s.shown.map((e) => e.path)));
        return;
      }
      if (ctrl || s.busy > 0) return;
      const onButton = (event.target as HTMLElement | null)?.tagName === "BUTTON";
      if (event.key === "Enter" && !onButton && s.selectedEntries.length > 0) {
        event.preventDefault();
        s.openEntries(s.selectedEntries);
      } else if (event.key === "Delete" && s.selectedEntries.length > 0) {
        event.preventDefault();
        void s.trash();
      } else if (event.key === "F2" && s.selectedEntries.length === 1) {
        event.preventDefault();
        void s.rename();
      } else if (event.key === "Backspace" && s.folder) {
        event.preventDefault();
        const parent = parentFolder(s.folder);
        if (parent !== s.folder) s.navigate(parent);
      } else if (event.key === "Escape") {
        setSelected(new Set());
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  const parent = folder ? parentFolder(folder) : null;
  const favorite = folder !== null && favorites.includes(folder);
  const images = selectedEntries.filter((e) => e.kind === "image");
  const working = busy > 0;
  const openable = selectedEntries.length > 0 && !working;

  // Drops of scan entries on the listing import into the shown folder (a folder card takes its own).
  const listingDrop = {
    onDragOver(event: DragEvent) {
      if (!isOwnDrag(event.dataTransfer, SCAN_TYPE) || !folder) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "move";
      setScanDropOver(true);
    },
    onDragLeave(event: DragEvent) {
      if (event.currentTarget === event.target) setScanDropOver(false);
    },
    onDrop(event: DragEvent) {
      setScanDropOver(false);
      const scanned = droppedPaths(event.dataTransfer, SCAN_TYPE);
      event.preventDefault();
      endDrag();
      if (scanned && folder) void importInto(scanned, folder);
    },
  };

  return (
    <div className={cn("tv-desk", scanOpen && "tv-desk-with-scan")} data-testid="desk" aria-busy={working}>
      <aside className="tv-desk-side">
        <h3>{t("viewer.locations")}</h3>
        {locations.map((l) => (
          <button
            key={l.path}
            className={cn("tv-plain-button tv-desk-place", folder === l.path && "tv-desk-place-active")}
            title={l.path}
            onClick={() => navigate(l.path)}
            data-testid="desk-location"
            data-path={l.path}
          >
            <FolderOpen size={16} aria-hidden="true" />
            <span>{l.labelKey && hasKey("ja", l.labelKey) ? t(l.labelKey) : l.label}</span>
          </button>
        ))}
        <button className="tv-plain-button tv-desk-place" onClick={() => void pickFolder()} data-testid="desk-choose-folder">
          <FolderOpen size={16} aria-hidden="true" />
          <span>{t("viewer.chooseFolder")}</span>
        </button>
        <h3>{t("viewer.favorites")}</h3>
        {favorites.length === 0 && <p className="tv-desk-hint">{t("viewer.favoritesHint")}</p>}
        {favorites.map((f) => (
          <button
            key={f}
            className={cn("tv-plain-button tv-desk-place", folder === f && "tv-desk-place-active")}
            title={f}
            onClick={() => navigate(f)}
            data-testid="desk-favorite"
            data-path={f}
          >
            <Star size={16} aria-hidden="true" />
            <span>{lastComponent(f)}</span>
          </button>
        ))}
      </aside>
      <section className="tv-desk-main">
        <div className="tv-desk-bar">
          {parent !== null && parent !== folder && (
            <button className="tv-icon-button" title={t("viewer.parentFolder")} aria-label={t("viewer.parentFolder")} onClick={() => navigate(parent)} data-testid="desk-parent">
              <ArrowUp size={18} />
            </button>
          )}
          <div className="tv-desk-crumbs" ref={crumbsRef} data-testid="desk-crumbs">
            {folder &&
              breadcrumbs(folder).map((c, i, all) => (
                <span key={c.path} className="tv-desk-crumb-wrap">
                  {i > 0 && c.label !== "/" && all[i - 1].path !== "/" && <span className="tv-desk-crumb-sep">/</span>}
                  <button className={cn("tv-plain-button tv-desk-crumb", i === all.length - 1 && "tv-desk-crumb-last")} title={c.path} onClick={() => navigate(c.path)} data-testid="desk-crumb">
                    {c.label}
                  </button>
                </span>
              ))}
          </div>
          {folder && (
            <button
              className={cn("tv-icon-button", favorite && "tv-desk-star-on")}
              title={t(favorite ? "viewer.removeFavorite" : "viewer.addFavorite")}
              aria-label={t(favorite ? "viewer.removeFavorite" : "viewer.addFavorite")}
              aria-pressed={favorite}
              onClick={toggleFavorite}
              data-testid="desk-star"
            >
              <Star size={18} fill={favorite ? "currentColor" : "none"} />
            </button>
          )}
          <button className="tv-icon-button" title={t("viewer.refresh")} aria-label={t("viewer.refresh")} onClick={refresh} data-testid="desk-refresh">
            <RefreshCw size={18} />
          </button>
          <button
            className="tv-button tv-desk-reveal"
            title={t(selectedEntries.length > 0 ? "deskNav.revealSelected" : "deskNav.openFolder")}
            onClick={() => void reveal()}
            disabled={!folder}
            data-testid="desk-reveal"
          >
            <ExternalLink size={16} aria-hidden="true" />
            {t("viewer.showInFileManager", { name: t("core.explorer") })}
          </button>
          <button
            className={cn("tv-button", scanOpen && "tv-button-on")}
            title={t("updates.scanFolderHint")}
            aria-pressed={scanOpen}
            onClick={() => scanFolders.toggle()}
            data-testid="desk-scan-toggle"
          >
            <ScanLine size={16} aria-hidden="true" />
            {t("updates.scan")}
          </button>
        </div>
        <div className="tv-desk-bar">
          <input
            ref={filterRef}
            className="tv-field tv-desk-filter"
            placeholder={t("viewer.filterName")}
            aria-label={t("viewer.filterName")}
            value={filter}
            onChange={(e) => setFilter(e.target.value)}
            data-testid="desk-filter"
          />
          <select className="tv-field" value={sort} onChange={(e) => setSort(e.target.value as SortKey)} aria-label={t("viewer.sortBy", { name: t(SORT_LABELS[sort]) })} data-testid="desk-sort">
            {(Object.keys(SORT_LABELS) as SortKey[]).map((k) => (
              <option key={k} value={k}>
                {t(SORT_LABELS[k])}
              </option>
            ))}
          </select>
          <div className="tv-desk-zoom">
            <button className="tv-icon-button" title={t("viewer.deskZoomOut")} aria-label={t("viewer.deskZoomOut")} disabled={mode === "list"} onClick={() => zoomStep(-1)} data-testid="desk-zoom-out">
              <ZoomOut size={18} />
            </button>
            <button className="tv-plain-button tv-desk-zoom-reset" title={t("viewer.deskZoomReset")} onClick={zoomReset} data-testid="desk-zoom-reset">
              {mode === "list" ? (
                <>
                  <ListIcon size={14} aria-hidden="true" /> {t("viewer.listView")}
                </>
              ) : (
                <>
                  <LayoutGrid size={14} aria-hidden="true" /> {Math.round(zoom * 100)}%
                </>
              )}
            </button>
            <button className="tv-icon-button" title={t("viewer.zoomInShortcut")} aria-label={t("viewer.zoomInShortcut")} onClick={() => zoomStep(1)} data-testid="desk-zoom-in">
              <ZoomIn size={18} />
            </button>
          </div>
          <div className="tv-topbar-spacer" />
          {working && (
            <span className="tv-desk-busy" role="status" data-testid="desk-busy">
              <Loader2 size={18} className="tv-spin" aria-label={t("viewer.loading")} />
            </span>
          )}
          <button
            className="tv-button tv-button-primary"
            disabled={!openable}
            title={t(images.length > 1 ? "updates.combineImages" : "updates.openImage")}
            onClick={() => openEntries(selectedEntries)}
            data-testid="desk-open"
          >
            {images.length > 1 ? t("updates.openImages", { count: images.length }) : t("updates.open")}
          </button>
          <button className="tv-icon-button" title={t("viewer.rename")} aria-label={t("viewer.rename")} disabled={working || selectedEntries.length !== 1} onClick={() => void rename()} data-testid="desk-rename">
            <Pencil size={18} />
          </button>
          <button className="tv-icon-button" title={t("viewer.newFolder")} aria-label={t("viewer.newFolder")} disabled={working || !folder} onClick={() => void createFolder()} data-testid="desk-new-folder">
            <FolderPlus size={18} />
          </button>
          <button className="tv-icon-button" title={t("viewer.mergeHint")} aria-label={t("viewer.merge")} disabled={working || !folder} onClick={() => void merge()} data-testid="desk-merge">
            <Merge size={18} />
          </button>
          <button className="tv-icon-button" title={t("viewer.trash")} aria-label={t("viewer.trash")} disabled={working || selectedEntries.length === 0} onClick={() => void trash()} data-testid="desk-trash">
            <Trash2 size={18} />
          </button>
        </div>
        <div
          ref={listingRef}
          className={cn("tv-desk-listing", scanDropOver && "tv-desk-scan-over")}
          onClick={() => setSelected(new Set())}
          data-testid="desk-listing"
          {...listingDrop}
        >
          {listing.error !== null ? (
            <p className="tv-desk-message tv-desk-error" data-testid="desk-error">
              {folder ? `${folder}\n${listing.error}` : listing.error}
            </p>
          ) : listing.loading && listing.entries.length === 0 ? (
            <p className="tv-desk-message" data-testid="desk-loading">
              {t("viewer.loading")}
            </p>
          ) : shown.length === 0 ? (
            <p className="tv-desk-message" data-testid="desk-empty">
              {t("viewer.deskEmpty")}
            </p>
          ) : mode === "cards" ? (
            <CardGrid entries={shown} selected={selected} zoom={zoom} platform={platform} handlers={handlers} scrollRef={listingRef} />
          ) : (
            <ListTable entries={shown} selected={selected} sort={sort} onSort={setSort} handlers={handlers} scrollRef={listingRef} />
          )}
        </div>
      </section>
      {scanOpen && (
        <ScanPanel
          platform={platform}
          deskFolder={folder}
          refreshKey={scanRefresh}
          onImport={(paths) => folder && void importInto(paths, folder)}
          onOpenPaths={onOpenPaths}
          onOpenDocuWorks={onOpenDocuWorks}
        />
      )}
    </div>
  );
}

// The element's width, known before the first paint: the cards are laid out in their columns at once,
// never first in one column (which would show for a frame and replace every card's element).
function useWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return width;
}

interface GridProps {
  entries: Entry[];
  selected: Set<string>;
  zoom: number;
  platform: PlatformAdapter;
  handlers: EntryHandlers;
  scrollRef: RefObject<HTMLDivElement | null>;
}

// The cards, a virtualised grid: only the rows near the view exist (and ask for thumbnails).
function CardGrid({ entries, selected, zoom, platform, handlers, scrollRef }: GridProps) {
  const width = useWidth(scrollRef);
  const columns = Math.max(1, Math.floor((width - CARD_GAP * 2 + CARD_GAP) / (CARD_MIN_WIDTH * zoom + CARD_GAP)));
  const pictureHeight = Math.round(160 * zoom) - 24;
  const rowHeight = pictureHeight + CARD_TEXT_HEIGHT + CARD_GAP;
  const rows = Math.ceil(entries.length / columns);
  const virtualizer = useVirtualizer({ count: rows, getScrollElement: () => scrollRef.current, estimateSize: () => rowHeight, overscan: 1, paddingStart: CARD_GAP, paddingEnd: CARD_GAP });
  useEffect(() => virtualizer.measure(), [virtualizer, rowHeight, columns]);
  const thumbWidth = cardThumbWidth(zoom, window.devicePixelRatio || 1);
  return (
    <div className="tv-desk-grid" style={{ height: virtualizer.getTotalSize() }} role="listbox" aria-multiselectable="true">
      {virtualizer.getVirtualItems().map((row) => (
        <div
          key={row.key}
          className="tv-desk-grid-row"
          style={{ transform: `translateY(${row.start}px)`, height: rowHeight - CARD_GAP, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
        >
          {entries.slice(row.index * columns, row.index * columns + columns).map((entry) => (
            <DeskCard key={entry.path} entry={entry} selected={selected.has(entry.path)} thumbWidth={thumbWidth} pictureHeight={pictureHeight} platform={platform} handlers={handlers} />
          ))}
        </div>
      ))}
    </div>
  );
}

interface TableProps {
  entries: Entry[];
  selected: Set<string>;
  sort: SortKey;
  onSort(sort: SortKey): void;
  handlers: EntryHandlers;
  scrollRef: RefObject<HTMLDivElement | null>;
}

const COLUMNS: { label: string; sort: SortKey }[] = [
  { label: "viewer.name", sort: "name" },
  { label: "viewer.modified", sort: "date" },
  { label: "viewer.kind", sort: "kind" },
  { label: "viewer.size", sort: "size" },
];

// The list view, virtualised by rows; a header click sorts by its column.
function ListTable({ entries, selected, sort, onSort, handlers, scrollRef }: TableProps) {
  const t = useT();
  const virtualizer = useVirtualizer({ count: entries.length, getScrollElement: () => scrollRef.current, estimateSize: () => ROW_HEIGHT, overscan: 8, paddingStart: ROW_HEIGHT });
  return (
    <div className="tv-desk-table" style={{ height: virtualizer.getTotalSize() }} role="listbox" aria-multiselectable="true">
      <div className="tv-desk-row tv-desk-head" onClick={(e) => e.stopPropagation()}>
        {COLUMNS.map((c) => {
          const name = t(c.label);
          return (
            <button key={c.sort} className={cn("tv-plain-button", sort === c.sort && "tv-desk-head-on")} title={t("viewer.sortBy", { name })} onClick={() => onSort(c.sort)} data-testid="desk-column">
              {name}
            </button>
          );
        })}
      </div>
      {virtualizer.getVirtualItems().map((item) => {
        const entry = entries[item.index];
        return (
          <div key={entry.path} className="tv-desk-row-slot" style={{ transform: `translateY(${item.start}px)` }}>
            <DeskRow entry={entry} selected={selected.has(entry.path)} handlers={handlers} />
          </div>
        );
      })}
    </div>
  );
}
