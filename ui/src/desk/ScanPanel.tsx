// The scan panel: registered scan folders (where a multifunction printer drops its output), what is
// new in the chosen one since the user last looked, and importing chosen files into the desk's folder.
import { BookOpen, FileText, FolderPlus, Image as ImageIcon, RefreshCw, X } from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { useStore } from "zustand";
import { showDialog } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import { translate, useT } from "../i18n/i18n";
import { formatDate, formatNumber } from "../i18n/locale";
import type { PlatformAdapter } from "../platform/types";
import { cn } from "../ui/cn";
import { endDrag, SCAN_TYPE, startDrag } from "./dragToken";
import { lastComponent } from "./paths";
import { clickSelection, hasThumbnail, isNew, kbText, lastSeenTime, modifiedText, readEntries, SCAN_THUMB_WIDTH, scanEntries, type Entry } from "./rules";
import { scanFolders } from "./scanFolders";
import { useThumbnail } from "./useThumbnail";

export interface ScanPanelProps {
  platform: PlatformAdapter;
  deskFolder: string | null;
  refreshKey: number;
  onImport(paths: string[]): void;
  onOpenPaths(paths: string[]): void;
  onOpenDocuWorks(path: string): void;
}

interface ScanListing {
  entries: Entry[];
  loading: boolean;
  error: string | null;
}

export function ScanPanel({ platform, deskFolder, refreshKey, onImport, onOpenPaths, onOpenDocuWorks }: ScanPanelProps) {
  const t = useT();
  const { folders, current } = useStore(scanFolders.store);
  const [listing, setListing] = useState<ScanListing>({ entries: [], loading: false, error: null });
  const [since, setSince] = useState(0);
  const [selected, setSelected] = useState<Set<string>>(() => new Set());
  const [anchor, setAnchor] = useState<string | null>(null);
  const generation = useRef(0);

  // A folder shown anew: what is new dates from its last look (else a day ago); the look is now.
  useEffect(() => {
    if (!current) return;
    const now = Date.now();
    setSince(lastSeenTime(scanFolders.store.getState().seen, current, now));
    scanFolders.markSeen(current, now);
    setSelected(new Set());
    setAnchor(null);
  }, [current]);

  const list = useCallback(async () => {
    if (!current) return;
    const mine = ++generation.current;
    setListing((l) => ({ ...l, loading: true }));
    try {
      const entries = scanEntries(readEntries(await platform.deskList(current)));
      if (mine !== generation.current) return;
      setListing({ entries, loading: false, error: null });
      scanFolders.markSeen(current, Date.now());
      const present = new Set(entries.map((e) => e.path));
      setSelected((s) => new Set([...s].filter((p) => present.has(p))));
    } catch (failure) {
      if (mine !== generation.current) return;
      setListing({ entries: [], loading: false, error: errorDetail(failure) });
    }
  }, [platform, current]);

  useEffect(() => {
    void list();
  }, [list, refreshKey]);

  // Listed again whenever the window gains focus.
  useEffect(() => {
    const onFocus = () => void list();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [list]);

  const register = useCallback(async () => {
    try {
      const chosen = await platform.pickFolder();
      if (chosen) scanFolders.addFolder(chosen);
    } catch (failure) {
      console.error("folder dialog failed", failure);
    }
  }, [platform]);

  const unregister = useCallback(async () => {
    if (!current) return;
    const answer = await showDialog({
      title: translate("updates.unregisterAsk"),
      message: translate("updates.scanUnregisterNotice", { path: current }),
      buttons: [
        { label: translate("updates.cancel"), value: null },
        { label: translate("updates.unregister"), value: "ok", primary: true },
      ],
    });
    if (answer.choice === "ok") scanFolders.removeFolder(current);
  }, [current]);

  const entries = listing.entries;
  const order = useMemo(() => entries.map((e) => e.path), [entries]);
  const chosen = useMemo(() => entries.filter((e) => selected.has(e.path)), [entries, selected]);
  const newCount = useMemo(() => entries.filter((e) => isNew(e, since)).length, [entries, since]);

  const open = useCallback(
    (entry: Entry) => {
      if (entry.kind === "xdw" || entry.kind === "xbd") onOpenDocuWorks(entry.path);
      else onOpenPaths([entry.path]);
    },
    [onOpenPaths, onOpenDocuWorks],
  );

  const onClick = useCallback(
    (entry: Entry, event: MouseEvent) => {
      const next = clickSelection(order, selected, anchor, entry.path, { ctrl: event.ctrlKey || event.metaKey, shift: false });
      setSelected(next.selected);
      setAnchor(next.anchor);
    },
    [order, selected, anchor],
  );

  const onDragStart = useCallback(
    (entry: Entry, event: DragEvent) => {
      const paths = selected.has(entry.path) ? order.filter((p) => selected.has(p)) : [entry.path];
      startDrag(event.dataTransfer, SCAN_TYPE, paths);
    },
    [order, selected],
  );

  const close = (
    <button className="tv-icon-button" title={t("updates.close")} aria-label={t("updates.close")} onClick={() => scanFolders.setOpen(false)} data-testid="scan-close">
      <X size={18} />
    </button>
  );

  if (folders.length === 0) {
    return (
      <aside className="tv-scan" data-testid="scan-panel">
        <div className="tv-scan-head">
          <h3>{t("updates.scan")}</h3>
          <div className="tv-topbar-spacer" />
          {close}
        </div>
        <div className="tv-scan-setup" data-testid="scan-setup">
          <p>{t("updates.scanSetup")}</p>
          <p className="tv-muted">{t("updates.scanSetupNext")}</p>
          <button className="tv-button tv-button-primary" onClick={() => void register()} data-testid="scan-register">
            <FolderPlus size={16} aria-hidden="true" />
            {t("updates.scanRegister")}
          </button>
        </div>
      </aside>
    );
  }

  const canImport = chosen.length > 0 && deskFolder !== null;
  return (
    <aside className="tv-scan" data-testid="scan-panel">
      <div className="tv-scan-head">
        <h3>{t("updates.scan")}</h3>
        {newCount > 0 && (
          <span className="tv-scan-new" data-testid="scan-new-count">
            {t("updates.new")} {newCount}
          </span>
        )}
        <div className="tv-topbar-spacer" />
        <button className="tv-icon-button" title={t("updates.refresh")} aria-label={t("updates.refresh")} onClick={() => void list()} data-testid="scan-refresh">
          <RefreshCw size={16} />
        </button>
        {close}
      </div>
      <div className="tv-scan-folders">
        <select className="tv-field" value={current ?? ""} onChange={(e) => scanFolders.select(e.target.value)} title={current ?? ""} data-testid="scan-folder">
          {folders.map((f) => (
            <option key={f} value={f}>
              {lastComponent(f)}
            </option>
          ))}
        </select>
        <button className="tv-button" onClick={() => void register()} data-testid="scan-add">
          {t("updates.scanAdd")}
        </button>
        <button className="tv-button" title={t("updates.scanRemove")} onClick={() => void unregister()} disabled={!current} data-testid="scan-unregister">
          {t("updates.unregister")}
        </button>
      </div>
      <div className="tv-scan-list" role="listbox" aria-multiselectable="true" data-testid="scan-list">
        {listing.error !== null ? (
          <p className="tv-desk-error" data-testid="scan-error">
            {t("updates.openFailedPrefix")} {listing.error}
          </p>
        ) : listing.loading && entries.length === 0 ? (
          <p className="tv-muted" data-testid="scan-loading">
            {t("updates.loading")}
          </p>
        ) : entries.length === 0 ? (
          <p className="tv-muted" data-testid="scan-empty">
            {t("updates.scanEmpty")}
          </p>
        ) : (
          entries.map((entry) => (
            <ScanItem
              key={entry.path}
              entry={entry}
              fresh={isNew(entry, since)}
              selected={selected.has(entry.path)}
              platform={platform}
              onClick={onClick}
              onOpen={open}
              onDragStart={onDragStart}
            />
          ))
        )}
      </div>
      <div className="tv-scan-foot">
        <div className="tv-scan-actions">
          <button className="tv-button" disabled={chosen.length !== 1} title={t("updates.scanPreview")} onClick={() => chosen[0] && open(chosen[0])} data-testid="scan-open">
            {t("updates.open")}
          </button>
          <button
            className="tv-button tv-button-primary"
            disabled={!canImport}
            title={deskFolder ? t("updates.destination", { folder: deskFolder }) : t("updates.scanDestination")}
            onClick={() => canImport && onImport(chosen.map((e) => e.path))}
            data-testid="scan-import"
          >
            {t("updates.scanImport")}（{chosen.length}）
          </button>
        </div>
        <p className="tv-scan-notice">
          {t("updates.scanMoveNotice")} {deskFolder ? t("updates.destination", { folder: lastComponent(deskFolder) }) : ""}
        </p>
      </div>
    </aside>
  );
}

interface ScanItemProps {
  entry: Entry;
  fresh: boolean;
  selected: boolean;
  platform: PlatformAdapter;
  onClick(entry: Entry, event: MouseEvent): void;
  onOpen(entry: Entry): void;
  onDragStart(entry: Entry, event: DragEvent): void;
}

// One scan entry; its thumbnail is asked for once it has come into view.
const ScanItem = memo(function ScanItem({ entry, fresh, selected, platform, onClick, onOpen, onDragStart }: ScanItemProps) {
  const t = useT();
  const ref = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState(false);
  useEffect(() => {
    const element = ref.current;
    if (!element || visible) return;
    const observer = new IntersectionObserver((seen) => seen.some((s) => s.isIntersecting) && setVisible(true));
    observer.observe(element);
    return () => observer.disconnect();
  }, [visible]);
  const thumb = useThumbnail(platform, entry.path, SCAN_THUMB_WIDTH, `${entry.modifiedMs}`, visible && hasThumbnail(entry));
  const Icon = entry.kind === "image" ? ImageIcon : entry.kind === "pdf" ? FileText : BookOpen;
  return (
    <div
      ref={ref}
      className={cn("tv-scan-item", selected && "tv-desk-selected")}
      title={entry.path}
      role="option"
      aria-selected={selected}
      draggable
      onClick={(e) => onClick(entry, e)}
      onDoubleClick={() => onOpen(entry)}
      onDragStart={(e) => onDragStart(entry, e)}
      onDragEnd={() => endDrag()}
      data-testid="scan-item"
      data-path={entry.path}
    >
      <div className="tv-scan-thumb">{thumb ? <img src={thumb} alt="" draggable={false} /> : <Icon size={22} aria-hidden="true" />}</div>
      <div className="tv-scan-text">
        <div className="tv-scan-name">
          {fresh && (
            <span className="tv-scan-new" data-testid="scan-new">
              {t("updates.new")}
            </span>
          )}
          {entry.name}
        </div>
        <div className="tv-muted tv-scan-meta">
          {modifiedText(entry.modifiedMs, formatDate)}・{kbText(entry.size, formatNumber)}
        </div>
      </div>
    </div>
  );
});
