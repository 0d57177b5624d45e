// The side panel at the left of the pages: five tabs (thumbnails, bookmarks, annotations, saved
// versions, measurements), shown as icon buttons with their names as tooltips.
import { Bookmark, History, LayoutGrid, MessageSquare, Ruler, type LucideIcon } from "lucide-react";
import { useStore } from "zustand";
import type { DocumentRecord } from "../documents/documentStore";
import { useT } from "../i18n/i18n";
import "./sidepanel.css";
import { BookmarksTab } from "./BookmarksTab";
import { CommentsTab } from "./CommentsTab";
import { HistoryTab } from "./HistoryTab";
import type { HistoryDeps } from "./history";
import { MeasureTab } from "./MeasureTab";
import { INITIAL_PANEL, panelStore, showTab, type PanelTab } from "./panelStore";
import { ThumbnailsTab, type ThumbnailSlots } from "./ThumbnailsTab";

const TABS: readonly { id: PanelTab; label: string; icon: LucideIcon }[] = [
  { id: "thumbs", label: "viewer.pages", icon: LayoutGrid },
  { id: "bookmarks", label: "viewer.bookmarks", icon: Bookmark },
  { id: "comments", label: "viewer.annotations", icon: MessageSquare },
  { id: "history", label: "viewer.saveHistory", icon: History },
  { id: "measure", label: "company038.measureList", icon: Ruler },
];

export function usePanel(documentId: string) {
  return useStore(panelStore, (s) => s[documentId] ?? INITIAL_PANEL);
}

interface SidePanelProps {
  record: DocumentRecord;
  history: HistoryDeps;
  thumbnailSlots?: ThumbnailSlots;
}

export function SidePanel({ record, history, thumbnailSlots }: SidePanelProps) {
  const t = useT();
  const documentId = record.id;
  const { tab } = usePanel(documentId);
  return (
    <aside className="tv-sidepanel" data-testid="side-panel" data-tab={tab}>
      <div className="tv-sidepanel-tabs" role="tablist">
        {TABS.map(({ id, label, icon: Icon }) => (
          <button
            key={id}
            role="tab"
            aria-selected={tab === id}
            className={tab === id ? "tv-icon-button tv-sidepanel-tab tv-sidepanel-tab-active" : "tv-icon-button tv-sidepanel-tab"}
            title={t(label)}
            aria-label={t(label)}
            data-testid={`panel-tab-${id}`}
            onClick={() => showTab(documentId, id)}
          >
            <Icon size={17} />
          </button>
        ))}
      </div>
      <div className="tv-sidepanel-body" role="tabpanel">
        {tab === "thumbs" && <ThumbnailsTab documentId={documentId} slots={thumbnailSlots} />}
        {tab === "bookmarks" && <BookmarksTab documentId={documentId} />}
        {tab === "comments" && <CommentsTab documentId={documentId} />}
        {tab === "history" && <HistoryTab record={record} deps={history} />}
        {tab === "measure" && <MeasureTab documentId={documentId} />}
      </div>
    </aside>
  );
}
