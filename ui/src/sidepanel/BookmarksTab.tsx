// The document's outline: one line per entry, indented by level; a click goes to its page.
import { useDocumentState } from "@embedpdf/core/react";
import { useBookmarkCapability } from "@embedpdf/plugin-bookmark/react";
import { useScroll } from "@embedpdf/plugin-scroll/react";
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { OUTLINE_INDENT_PX, OUTLINE_LEVEL_PX, outlineRows, type OutlineRow } from "./outline";

// Fetched once per loaded document (a document reloaded in place is a new one).
const outlines = new WeakMap<object, OutlineRow[]>();

export function BookmarksTab({ documentId }: { documentId: string }) {
  const t = useT();
  const { provides: bookmarks } = useBookmarkCapability();
  const { provides: scroll } = useScroll(documentId);
  const loaded = useDocumentState(documentId)?.document ?? null;
  const [rows, setRows] = useState<OutlineRow[] | null>(() => (loaded && outlines.get(loaded)) || null);

  useEffect(() => {
    if (!bookmarks || !loaded) return;
    const known = outlines.get(loaded);
    if (known) {
      setRows(known);
      return;
    }
    let live = true;
    const finish = (list: OutlineRow[]) => {
      outlines.set(loaded, list);
      if (live) setRows(list);
    };
    bookmarks.forDocument(documentId).getBookmarks().wait(
      (answer) => finish(outlineRows(answer.bookmarks)),
      (failure) => {
        console.warn("outline failed", failure);
        finish([]);
      },
    );
    return () => {
      live = false;
    };
  }, [bookmarks, documentId, loaded]);

  if (rows === null) return <p className="tv-panel-empty">{t("viewer.loading")}</p>;
  if (rows.length === 0) return <p className="tv-panel-empty">{t("viewer.noBookmarks")}</p>;
  return (
    <ul className="tv-panel-list" data-testid="bookmarks-tab">
      {rows.map((row) => (
        <li key={row.key}>
          <button
            className="tv-plain-button tv-bookmark"
            style={{ paddingLeft: OUTLINE_INDENT_PX + OUTLINE_LEVEL_PX * row.level }}
            title={row.title}
            data-testid="bookmark"
            onClick={() => row.pageIndex !== null && scroll?.scrollToPage({ pageNumber: row.pageIndex + 1, behavior: "instant" })}
          >
            {row.title}
          </button>
        </li>
      ))}
    </ul>
  );
}
