// The "pages" mode of a document view: the grid of pages with its toolbar, status and keys.
import { closestCenter, DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { rectSortingStrategy, SortableContext, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useDocumentState } from "@embedpdf/core/react";
import type { Rotation } from "@embedpdf/models";
import { useRenderCapability } from "@embedpdf/plugin-render/react";
import {
  Check,
  ClipboardPaste,
  Copy,
  FilePlus2,
  FileOutput,
  FilePlus,
  Loader2,
  RotateCcw,
  RotateCw,
  Scissors,
  Stamp,
  Trash2,
  Undo2,
} from "lucide-react";
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { useStore } from "zustand";
import type { DocumentActions } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import { pendingPageChanges } from "../documents/pendingPageChanges";
import { useT } from "../i18n/i18n";
import { isEditableTarget, isKeyIgnored, zoomKeyDirection } from "../keys/keys";
import { platform } from "../platform";
import { OverlayDialog } from "../overlay/OverlayDialog";
import { cn } from "../ui/cn";
import { useOneRowCompact } from "../ui/useOneRow";
import { thumbZoom } from "../desk/thumbZoom";
import { caption, cellBox, drawnSize, isPending, RERENDER_DELAY_MS, renderScale, type OrganizerItem } from "./model";
import { createOrganizerStore, type OrganizerStore } from "./organizerStore";
import { overlayRequests, pageClips, usePageClip } from "./windowClips";

interface Props {
  documentId: string;
  active: boolean;
  onDone: () => void;
  documents: DocumentStore;
  actions: DocumentActions;
}

export function PageOrganizer({ documentId, active, onDone, documents, actions }: Props) {
  const t = useT();
  const [org] = useState<OrganizerStore>(() =>
    createOrganizerStore({
      documentId,
      platform,
      documents,
      exportBytes: async (id) => (await actions.exportBytes(id)).bytes,
      replaceContent: actions.replaceContent,
      openPaths: actions.openPaths,
      pending: pendingPageChanges,
      clips: pageClips,
      overlayRequests,
    }),
  );
  useEffect(() => () => org.dispose(), [org]);
  const state = useStore(org.store);
  const docState = useDocumentState(documentId);
  const pages = docState?.document?.pages;
  const normalized = docState?.document?.normalizedRotation ?? false;
  useEffect(() => {
    if (!pages) return;
    org.load(
      pages.map((page) => {
        // Sizes come unrotated from a normalised document, else as the page is shown.
        const odd = !normalized && page.rotation % 2 === 1;
        return { width: odd ? page.size.height : page.size.width, height: odd ? page.size.width : page.size.height, rotation: page.rotation };
      }),
    );
  }, [pages, normalized, org]);

  const zoom = useStore(thumbZoom.store, (s) => s.organizer);
  const clip = usePageClip();
  const pending = isPending(state.working, state.loaded);
  const busy = state.busy !== null;
  const grid = useRef<HTMLDivElement>(null);
  const bar = useRef<HTMLDivElement>(null);
  // The buttons keep their labels while they fit on the one row; the language, the undo button and the
  // paste button's state change what they need.
  const compact = useOneRowCompact(bar, `${t("viewer.overlayButton")}|${pending}|${clip ? 1 : 0}`);

  // Zoom keeps the scroll position as the same fraction of the scrollable height.
  const setZoom = (next: () => void) => {
    const element = grid.current;
    const fraction = element && element.scrollHeight > 0 ? element.scrollTop / element.scrollHeight : 0;
    next();
    requestAnimationFrame(() => {
      if (element) element.scrollTop = fraction * element.scrollHeight;
    });
  };

  useEffect(() => {
    const element = grid.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      // The pages underneath zoom on Ctrl+wheel too: this one is the grid's.
      event.preventDefault();
      event.stopPropagation();
      if (event.deltaY !== 0) setZoom(() => thumbZoom.step("organizer", event.deltaY < 0 ? 1 : -1));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  useEffect(() => {
    if (!active) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event) || isEditableTarget(event.target)) return;
      const s = org.store.getState();
      if (s.busy !== null || s.overlayOpen) return;
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      const direction = zoomKeyDirection(event);
      let handled = true;
      if (direction) setZoom(() => thumbZoom.step("organizer", direction === "in" ? 1 : -1));
      else if (ctrl && (key === "0" || key === "1")) setZoom(() => thumbZoom.set("organizer", 1));
      else if (ctrl && !event.shiftKey && key === "a") org.selectAll();
      else if (ctrl && !event.shiftKey && key === "c") void org.copy(false);
      else if (ctrl && !event.shiftKey && key === "x") void org.copy(true);
      else if (ctrl && !event.shiftKey && key === "v") org.paste();
      else if (ctrl) handled = false;
      else if (event.key === "Delete") org.remove();
      else if (key === "r") org.rotate(event.shiftKey ? -90 : 90);
      else if (event.key === "Escape") org.clearSelection();
      else handled = false;
      if (handled) event.preventDefault();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [active, org]);

  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  const onDragEnd = (event: DragEndEvent) => {
    if (event.over && event.active.id !== event.over.id) org.move(String(event.active.id), String(event.over.id));
  };
  const keys = useMemo(() => state.working.map((item) => item.key), [state.working]);
  const box = cellBox(zoom);
  const selectedCount = state.selected.size;
  // A narrow bar cuts the status short; its tooltip keeps the whole of it.
  const status = [
    `${state.working.length} ${t("updates.pages")}`,
    ...(selectedCount > 0 ? [t("updates.selectedCount", { count: selectedCount })] : []),
    pending ? t("updates.pending") : t("updates.pageGestureParen"),
  ].join(" · ");

  return (
    <div className="tv-organizer" data-testid="organizer" data-pending={pending ? "true" : "false"}>
      <div className={cn("tv-toolbar tv-organizer-bar", compact && "tv-organizer-bar-compact")} role="toolbar" ref={bar} data-compact={compact ? "true" : "false"}>
        <button className="tv-button tv-button-primary" title={t("company038.doneHint")} disabled={busy} onClick={onDone} data-testid="organizer-done">
          <Check size={16} /> {t("company038.done")}
        </button>
        {pending && (
          <button className="tv-button" title={t("company038.revertHint")} onClick={org.undo} data-testid="organizer-undo">
            <Undo2 size={16} /> {t("company038.undo")}
          </button>
        )}
        <span className="tv-separator" />
        <ToolButton compact={compact} label={t("viewer.rotateLeft")} hint={t("viewer.rotateLeftHint")} onClick={() => org.rotate(-90)} testId="organizer-rotate-left" disabled={busy}>
          <RotateCcw size={16} />
        </ToolButton>
        <ToolButton compact={compact} label={t("viewer.rotateRight")} hint={t("viewer.rotateRightHint")} onClick={() => org.rotate(90)} testId="organizer-rotate-right" disabled={busy}>
          <RotateCw size={16} />
        </ToolButton>
        <ToolButton compact={compact} label={t("viewer.delete")} hint={t("viewer.deleteShortcut")} onClick={org.remove} testId="organizer-delete" danger disabled={busy}>
          <Trash2 size={16} />
        </ToolButton>
        <span className="tv-separator" />
        <ToolButton compact={compact} label={t("viewer.insertBlank")} hint={t("viewer.insertBlankHint")} onClick={org.insertBlank} testId="organizer-blank" disabled={busy}>
          <FilePlus size={16} />
        </ToolButton>
        <ToolButton compact={compact} label={t("updates.insert")} hint={t("updates.insertHint")} onClick={() => void org.insertFiles()} testId="organizer-insert" disabled={busy}>
          <FilePlus2 size={16} />
        </ToolButton>
        <span className="tv-separator" />
        <ToolButton compact={compact} label={t("company038.copy")} hint={t("company038.copyPagesHint")} onClick={() => void org.copy(false)} testId="organizer-copy" disabled={busy}>
          <Copy size={16} />
        </ToolButton>
        <ToolButton
          compact={compact}
          label={t("company038.paste")}
          hint={clip ? t("company038.pasteHint", { count: clip.count }) : t("company038.copyFirst")}
          onClick={org.paste}
          testId="organizer-paste"
          disabled={busy || !clip}
        >
          <ClipboardPaste size={16} />
        </ToolButton>
        <span className="tv-separator" />
        <ToolButton compact={compact} label={t("viewer.extract")} hint={t("viewer.extractHint")} onClick={() => void org.extract()} testId="organizer-extract" disabled={busy}>
          <FileOutput size={16} />
        </ToolButton>
        <ToolButton compact={compact} label={t("viewer.split")} hint={t("viewer.splitHint")} onClick={() => void org.split()} testId="organizer-split" disabled={busy}>
          <Scissors size={16} />
        </ToolButton>
        <span className="tv-separator" />
        <ToolButton compact={compact} label={t("viewer.overlayButton")} hint={t("updates.overlayHint")} onClick={() => void org.openOverlay()} testId="organizer-overlay" disabled={busy}>
          <Stamp size={16} />
        </ToolButton>
        <div className="tv-topbar-spacer" />
        <span className="tv-organizer-status" title={`${status}\n${pending ? t("updates.pageSaveHint") : t("updates.pageGesture")}`} data-testid="organizer-status">
          {status}
        </span>
      </div>
      <div className="tv-organizer-body">
        <div
          className="tv-organizer-grid-wrap"
          ref={grid}
          onClick={(e) => {
            if (e.target === e.currentTarget || (e.target as HTMLElement).classList.contains("tv-organizer-grid")) org.clearSelection();
          }}
        >
          <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
            <SortableContext items={keys} strategy={rectSortingStrategy}>
              <div className="tv-organizer-grid" style={{ gridTemplateColumns: `repeat(auto-fill, minmax(${box + 20}px, 1fr))` }} data-testid="organizer-grid">
                {state.working.map((item, position) => (
                  <Cell
                    key={item.key}
                    item={item}
                    position={position}
                    box={box}
                    selected={state.selected.has(item.key)}
                    documentId={documentId}
                    onClick={(e) => org.click(item.key, { ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey })}
                  />
                ))}
              </div>
            </SortableContext>
          </DndContext>
        </div>
        {busy && (
          <div className="tv-busy-layer" role="status" data-testid="organizer-busy">
            <Loader2 className="tv-spin" size={28} />
            <span>{t(state.busy!)}</span>
          </div>
        )}
      </div>
      {state.overlayOpen && <OverlayDialog documentId={documentId} documents={documents} actions={actions} onClose={org.closeOverlay} />}
    </div>
  );
}

// On a compact bar the label shows only in the tooltip (and to a screen reader).
function ToolButton({ compact, label, hint, onClick, testId, danger, disabled, children }: { compact: boolean; label: string; hint: string; onClick: () => void; testId: string; danger?: boolean; disabled?: boolean; children: React.ReactNode }) {
  return (
    <button className={cn("tv-button tv-organizer-tool", danger && "tv-organizer-danger")} title={compact ? `${label}\n${hint}` : hint} aria-label={label} onClick={onClick} data-testid={testId} disabled={disabled}>
      {children}
      <span>{label}</span>
    </button>
  );
}

interface CellProps {
  item: OrganizerItem;
  position: number;
  box: number;
  selected: boolean;
  documentId: string;
  onClick: (event: React.MouseEvent) => void;
}

const Cell = memo(function Cell({ item, position, box, selected, documentId, onClick }: CellProps) {
  const t = useT();
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: item.key });
  const label = caption(item, position);
  const size = drawnSize(item, box);
  return (
    <div
      ref={setNodeRef}
      className={cn("tv-organizer-cell", selected && "tv-organizer-cell-selected")}
      style={{ transform: CSS.Transform.toString(transform), transition, zIndex: isDragging ? 2 : undefined }}
      data-testid="organizer-cell"
      data-key={item.key}
      data-label={item.label}
      data-rotate={item.spec.rotate}
      data-selected={selected ? "true" : "false"}
      onClick={(e) => {
        e.stopPropagation();
        onClick(e);
      }}
      {...attributes}
      {...listeners}
    >
      <div className="tv-organizer-frame" style={{ width: box + 10, height: box + 10 }}>
        <div className="tv-organizer-page" style={{ width: size.width, height: size.height }}>
          {item.spec.source.kind === "current" ? (
            <PagePicture documentId={documentId} item={item} scale={size.scale} />
          ) : item.spec.source.kind === "blank" ? null : (
            <span className="tv-organizer-file">
              {t("updates.insertPages")}
              <br />
              {item.label}
            </span>
          )}
        </div>
        {item.spec.rotate !== 0 && <span className="tv-organizer-badge">{item.spec.rotate}°</span>}
      </div>
      <div className="tv-organizer-caption" title={item.label}>
        {label}
      </div>
    </div>
  );
});

// A current page drawn by the viewer (with its annotations and own rotation), turned by the pending
// rotation; drawn once the cell comes near the visible area, and drawn again a moment after its inputs
// change while a picture is shown (the old picture stays meanwhile).
function PagePicture({ documentId, item, scale }: { documentId: string; item: OrganizerItem; scale: number }) {
  const { provides: render } = useRenderCapability();
  const holder = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  const [url, setUrl] = useState<string | null>(null);
  const shown = useRef(false);
  const factor = renderScale(scale, window.devicePixelRatio || 1);
  const pageIndex = item.spec.index;
  const quarterTurns = (item.baseRotation / 90) as Rotation;

  useEffect(() => {
    const element = holder.current;
    if (!element || near) return;
    const observer = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), { rootMargin: "400px" });
    observer.observe(element);
    return () => observer.disconnect();
  }, [near]);

  useEffect(() => {
    if (!near || !render) return;
    let cancelled = false;
    const draw = () => {
      // The engine draws the page's content unturned unless told the page's own rotation.
      const task = render.forDocument(documentId).renderPage({ pageIndex, options: { scaleFactor: factor, rotation: quarterTurns, withAnnotations: true } });
      task.wait(
        (blob) => {
          if (cancelled) return;
          const made = URL.createObjectURL(blob);
          shown.current = true;
          setUrl((previous) => {
            if (previous) URL.revokeObjectURL(previous);
            return made;
          });
        },
        () => undefined,
      );
    };
    const timer = shown.current ? window.setTimeout(draw, RERENDER_DELAY_MS) : undefined;
    if (timer === undefined) draw();
    return () => {
      cancelled = true;
      if (timer !== undefined) window.clearTimeout(timer);
    };
  }, [near, render, documentId, pageIndex, factor, quarterTurns]);

  useEffect(() => () => void (url && URL.revokeObjectURL(url)), [url]);

  const turned = item.baseRotation % 180 !== 0;
  const w = (turned ? item.height : item.width) * scale;
  const h = (turned ? item.width : item.height) * scale;
  return (
    <div ref={holder} className="tv-organizer-picture">
      {url ? (
        <img src={url} alt="" draggable={false} style={{ width: w, height: h, transform: `rotate(${item.spec.rotate}deg)` }} />
      ) : (
        <div className="tv-organizer-placeholder" />
      )}
    </div>
  );
}
