// One listed item of the desk: a card with its thumbnail, or a row of the list view. Both select on
// click, open on double-click, start a drag of the selection and take drops when they are folders.
import { BookOpen, Cloud, FileText, Folder, Image as ImageIcon, type LucideIcon } from "lucide-react";
import { memo, useState, type DragEvent, type MouseEvent } from "react";
import { useT } from "../i18n/i18n";
import { formatDate, formatNumber } from "../i18n/locale";
import type { PlatformAdapter } from "../platform/types";
import { cn } from "../ui/cn";
import { isOwnDrag, PATHS_TYPE, SCAN_TYPE } from "./dragToken";
import { CARD_DATE, hasThumbnail, KIND_LABELS, kbText, modifiedText, sizeText, type DeskKind, type Entry } from "./rules";
import { useThumbnail } from "./useThumbnail";

export interface EntryHandlers {
  onClick(entry: Entry, event: MouseEvent): void;
  onOpen(entry: Entry): void;
  onDragStart(entry: Entry, event: DragEvent): void;
  onDragEnd(): void;
  onDropOnFolder(folder: Entry, event: DragEvent): void;
}

const KIND_ICONS: Record<DeskKind, LucideIcon> = { folder: Folder, pdf: FileText, xdw: BookOpen, xbd: BookOpen, image: ImageIcon, other: FileText };

// Highlight while an own drag is over a folder; the drop itself is the handler's.
function useFolderDrop(entry: Entry, handlers: EntryHandlers) {
  const [over, setOver] = useState(false);
  if (entry.kind !== "folder") return { over: false, props: {} };
  const accepts = (event: DragEvent) => isOwnDrag(event.dataTransfer, PATHS_TYPE) || isOwnDrag(event.dataTransfer, SCAN_TYPE);
  return {
    over,
    props: {
      onDragOver: (event: DragEvent) => {
        if (!accepts(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        setOver(true);
      },
      onDragLeave: () => setOver(false),
      onDrop: (event: DragEvent) => {
        setOver(false);
        handlers.onDropOnFolder(entry, event);
      },
    },
  };
}

// What a card and a row share: the test ids, selection, tooltip, clicks, the drag and the folder drop.
function useEntryProps(entry: Entry, selected: boolean, handlers: EntryHandlers, kind: "card" | "row") {
  const drop = useFolderDrop(entry, handlers);
  return {
    className: cn(`tv-desk-${kind}`, selected && "tv-desk-selected", drop.over && "tv-desk-dropping"),
    "data-testid": `desk-${kind}`,
    "data-path": entry.path,
    "data-kind": entry.kind,
    "aria-selected": selected,
    role: "option",
    title: entry.path,
    draggable: true,
    onClick: (e: MouseEvent) => handlers.onClick(entry, e),
    onDoubleClick: () => handlers.onOpen(entry),
    onDragStart: (e: DragEvent) => handlers.onDragStart(entry, e),
    onDragEnd: handlers.onDragEnd,
    ...drop.props,
  };
}

function KindBadge({ entry }: { entry: Entry }) {
  const t = useT();
  if (entry.kind === "xdw") return <span className="tv-desk-badge">DocuWorks</span>;
  if (entry.kind === "xbd") return <span className="tv-desk-badge">{t("viewer.docuworksBinder")}</span>;
  if (entry.kind === "image")
    return (
      <span className="tv-desk-badge" title={t("updates.imagePdf")}>
        {t("updates.image")}
      </span>
    );
  return null;
}

interface CardProps {
  entry: Entry;
  selected: boolean;
  thumbWidth: number;
  pictureHeight: number;
  platform: PlatformAdapter;
  handlers: EntryHandlers;
}

export const DeskCard = memo(function DeskCard({ entry, selected, thumbWidth, pictureHeight, platform, handlers }: CardProps) {
  const t = useT();
  const thumb = useThumbnail(platform, entry.path, thumbWidth, `${entry.kind}|${entry.cloudOnly}|${entry.modifiedMs}`, hasThumbnail(entry));
  const props = useEntryProps(entry, selected, handlers, "card");
  const Icon = entry.cloudOnly ? Cloud : KIND_ICONS[entry.kind];
  return (
    <div {...props}>
      <div className="tv-desk-picture" style={{ height: pictureHeight }}>
        {thumb ? (
          <img src={thumb} alt="" draggable={false} data-testid="desk-thumb" />
        ) : (
          <Icon className={cn("tv-desk-icon", entry.kind === "folder" && "tv-desk-folder-icon")} size={Math.min(64, Math.max(28, pictureHeight * 0.45))} aria-hidden="true" />
        )}
        <KindBadge entry={entry} />
        {entry.cloudOnly && (
          <span className="tv-desk-badge tv-desk-cloud" title={t("viewer.cloudOnly")}>
            <Cloud size={12} aria-hidden="true" />
          </span>
        )}
      </div>
      <div className="tv-desk-card-name">{entry.name}</div>
      <div className="tv-desk-card-meta">
        {entry.kind === "folder" ? t("viewer.folder") : `${modifiedText(entry.modifiedMs, formatDate, CARD_DATE)} · ${kbText(entry.size, formatNumber)}`}
      </div>
    </div>
  );
});

interface RowProps {
  entry: Entry;
  selected: boolean;
  handlers: EntryHandlers;
}

export const DeskRow = memo(function DeskRow({ entry, selected, handlers }: RowProps) {
  const t = useT();
  const props = useEntryProps(entry, selected, handlers, "row");
  const Icon = entry.cloudOnly ? Cloud : KIND_ICONS[entry.kind];
  const kind = KIND_LABELS[entry.kind];
  return (
    <div {...props}>
      <span className="tv-desk-row-name">
        <Icon size={16} className={cn("tv-desk-icon", entry.kind === "folder" && "tv-desk-folder-icon")} aria-hidden="true" />
        <span className="tv-desk-row-text">{entry.name}</span>
      </span>
      <span>{modifiedText(entry.modifiedMs, formatDate)}</span>
      <span>{kind.includes(".") ? t(kind) : kind}</span>
      <span className="tv-desk-row-size">{entry.kind === "folder" ? "" : sizeText(entry.size, formatNumber)}</span>
    </div>
  );
});
