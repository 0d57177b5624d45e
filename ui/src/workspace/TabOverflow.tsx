// The tab strip when it holds more than fits: scroll buttons at its ends, and a button with the
// number of open documents whose menu lists them all (with a filter from eight documents) and closes
// them all.
import { ChevronDown, ChevronLeft, ChevronRight, FileText, X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { DocumentActions } from "../documents/actions";
import type { DocumentRecord, DocumentStore } from "../documents/documentStore";
import { useT } from "../i18n/i18n";
import { FILTER_FROM, filterDocuments, scrollStep, showsListButton } from "./tabList";

export interface StripOverflow {
  overflowing: boolean;
  atStart: boolean;
  atEnd: boolean;
}

// Follows the strip's size, content and scroll position.
export function useStripOverflow(strip: React.RefObject<HTMLDivElement | null>, count: number): StripOverflow {
  const [state, setState] = useState<StripOverflow>({ overflowing: false, atStart: true, atEnd: true });
  useLayoutEffect(() => {
    const element = strip.current;
    if (!element) return;
    const measure = () => {
      const overflowing = element.scrollWidth > element.clientWidth + 1;
      const next = { overflowing, atStart: element.scrollLeft <= 0, atEnd: element.scrollLeft + element.clientWidth >= element.scrollWidth - 1 };
      setState((s) => (s.overflowing === next.overflowing && s.atStart === next.atStart && s.atEnd === next.atEnd ? s : next));
    };
    measure();
    const resize = new ResizeObserver(measure);
    resize.observe(element);
    for (const child of element.children) resize.observe(child);
    element.addEventListener("scroll", measure, { passive: true });
    return () => {
      resize.disconnect();
      element.removeEventListener("scroll", measure);
    };
  }, [strip, count]);
  return state;
}

export function StripScrollButton({ strip, direction, disabled }: { strip: React.RefObject<HTMLDivElement | null>; direction: -1 | 1; disabled: boolean }) {
  const t = useT();
  const label = t(direction < 0 ? "company038.scrollLeft" : "company038.scrollRight");
  return (
    <button
      className="tv-icon-button tv-tabs-scroll"
      title={label}
      aria-label={label}
      disabled={disabled}
      onClick={() => {
        const element = strip.current;
        if (element) element.scrollBy({ left: direction * scrollStep(element.clientWidth), behavior: "smooth" });
      }}
      data-testid={direction < 0 ? "tabs-scroll-left" : "tabs-scroll-right"}
    >
      {direction < 0 ? <ChevronLeft size={16} /> : <ChevronRight size={16} />}
    </button>
  );
}

export function TabListButton({ docs, overflowing, documents, actions }: { docs: DocumentRecord[]; overflowing: boolean; documents: DocumentStore; actions: DocumentActions }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  if (!showsListButton(docs.length, overflowing)) return null;
  return (
    <div className="tv-tablist">
      <button
        className={open ? "tv-tab tv-tablist-button tv-tab-active" : "tv-tab tv-tablist-button"}
        title={t("company038.openDocs")}
        aria-label={t("company038.openDocs")}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        data-testid="tab-list-button"
      >
        {docs.length}
        <ChevronDown size={14} aria-hidden="true" />
      </button>
      {open && <TabListMenu docs={docs} documents={documents} actions={actions} onDone={() => setOpen(false)} />}
    </div>
  );
}

function TabListMenu({ docs, documents, actions, onDone }: { docs: DocumentRecord[]; documents: DocumentStore; actions: DocumentActions; onDone: () => void }) {
  const t = useT();
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const withFilter = docs.length >= FILTER_FROM;
  const shown = withFilter ? filterDocuments(docs, query) : docs;
  const view = documents.view();
  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node) && !(event.target as Element).closest?.('[data-testid="tab-list-button"]')) onDone();
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.isComposing) return;
      event.preventDefault();
      event.stopPropagation();
      onDone();
    };
    window.addEventListener("pointerdown", onPointerDown);
    window.addEventListener("blur", onDone);
    window.addEventListener("keydown", onKeyDown, true);
    return () => {
      window.removeEventListener("pointerdown", onPointerDown);
      window.removeEventListener("blur", onDone);
      window.removeEventListener("keydown", onKeyDown, true);
    };
  }, [onDone]);
  const showDocument = (id: string) => {
    onDone();
    documents.show({ kind: "doc", id });
  };
  return (
    <div ref={box} className="tv-tablist-menu" role="menu" data-testid="tab-list-menu">
      {withFilter && (
        <input
          className="tv-field tv-tablist-filter"
          type="search"
          placeholder={t("company038.findName")}
          aria-label={t("company038.findName")}
          value={query}
          autoFocus
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && !e.nativeEvent.isComposing && shown[0]) {
              e.preventDefault();
              showDocument(shown[0].id);
            }
          }}
          data-testid="tab-list-filter"
        />
      )}
      <div className="tv-tablist-items">
        {shown.map((record) => (
          <div key={record.id} className={view.kind === "doc" && view.id === record.id ? "tv-tablist-item tv-tablist-item-active" : "tv-tablist-item"} title={record.path ?? record.name}>
            <button className="tv-plain-button tv-tablist-open" role="menuitem" onClick={() => showDocument(record.id)} data-testid="tab-list-entry">
              <FileText size={14} aria-hidden="true" />
              <span className="tv-tablist-name">{record.name}</span>
              {record.dirty && (
                <span className="tv-doctab-dirty" title={t("company038.dirty")}>
                  ●
                </span>
              )}
            </button>
            <button className="tv-doctab-close" title={t("core.closeShortcut")} aria-label={t("core.closeShortcut")} onClick={() => void actions.close(record.id)} data-testid="tab-list-close">
              <X size={14} />
            </button>
          </div>
        ))}
        {shown.length === 0 && (
          <p className="tv-muted tv-tablist-empty" data-testid="tab-list-no-match">
            {t("company038.noMatch")}
          </p>
        )}
      </div>
      <button
        className="tv-plain-button tv-context-item tv-tablist-close-all"
        role="menuitem"
        onClick={() => {
          onDone();
          void actions.closeMany(documents.docs().map((d) => d.id));
        }}
        data-testid="tab-list-close-all"
      >
        {t("company038.closeAll")}
      </button>
    </div>
  );
}
