// The list of the document's annotations by page; a click goes to one and selects it.
import { useMemo } from "react";
import { useT } from "../i18n/i18n";
import { commentEntries } from "./annotationList";
import { useAnnotationList } from "./useAnnotationList";

export function CommentsTab({ documentId }: { documentId: string }) {
  const t = useT();
  const { tracked, selected, goTo } = useAnnotationList(documentId);
  const entries = useMemo(() => commentEntries(tracked), [tracked]);
  if (entries.length === 0) return <p className="tv-panel-empty">{t("viewer.noAnnotations")}</p>;
  return (
    <ul className="tv-panel-list" data-testid="comments-tab">
      {entries.map((entry) => (
        <li key={entry.id}>
          <button
            className={selected.has(entry.id) ? "tv-plain-button tv-panel-entry tv-panel-entry-selected" : "tv-plain-button tv-panel-entry"}
            data-testid="comment"
            data-annotation-id={entry.id}
            onClick={() => goTo(entry.id)}
          >
            <span className="tv-panel-entry-head">
              <span className="tv-panel-entry-kind">
                {t(entry.labelKey)}・{entry.pageIndex + 1} {t("updates.pages")}
              </span>
              <span className="tv-panel-entry-author">{entry.author}</span>
            </span>
            {entry.contents && <span className="tv-panel-entry-text">{entry.contents}</span>}
          </button>
        </li>
      ))}
    </ul>
  );
}
