// The measurements of the document in page order with the totals per kind; a click goes to one and
// selects it, and the table can be copied for a spreadsheet.
import { ClipboardCopy } from "lucide-react";
import { useMemo } from "react";
import { useStore } from "zustand";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { copyTable, listRows } from "./measureList";
import { kindName, asKind } from "../measure/measurement";
import { measureRuntime } from "../measure/runtime";
import { measureTotals, measureTsv } from "../measure/table";
import { useAnnotationList } from "./useAnnotationList";

export function MeasureTab({ documentId }: { documentId: string }) {
  const t = useT();
  const { tracked, selected, goTo } = useAnnotationList(documentId);
  const prefs = useStore(measureRuntime.prefs);
  const rows = useMemo(() => listRows(tracked), [tracked]);
  const totals = useMemo(() => measureTotals(rows, prefs), [rows, prefs]);
  if (rows.length === 0) return <p className="tv-panel-empty">{t("company038.noMeasurements")}</p>;
  // The clipboard is written from the click itself, which WebKit requires.
  const copy = () => {
    const tsv = measureTsv(rows, prefs, translate);
    const write = (text: string) => (navigator.clipboard ? navigator.clipboard.writeText(text) : Promise.reject(new Error("no clipboard")));
    void copyTable(tsv, rows.length, write, translate).then((outcome) => showToast(outcome.text, outcome.kind));
  };
  return (
    <div className="tv-measure-list" data-testid="measure-tab">
      <div className="tv-measure-totals" data-testid="measure-totals">
        {totals.map((total) => (
          <div key={total.kind} data-kind={total.kind}>
            {t("company038.measureTotal", { kind: kindName(total.kind, t), count: total.count, sum: total.sum })}
          </div>
        ))}
        <button className="tv-menu-button tv-measure-copy" title={t("company038.copyTableHint")} onClick={copy} data-testid="measure-copy">
          <ClipboardCopy size={14} aria-hidden="true" />
          {t("company038.copyTable")}
        </button>
      </div>
      <ul className="tv-panel-list">
        {rows.map(({ id, pageIndex, measure }) => {
          const kind = asKind(measure.kind);
          const parts = [kindName(kind, t), t("company038.pageNumber", { page: pageIndex + 1 })];
          if (kind !== "angle" && measure.scale) parts.push(measure.scale);
          return (
            <li key={id}>
              <button
                className={selected.has(id) ? "tv-plain-button tv-panel-entry tv-panel-entry-selected" : "tv-plain-button tv-panel-entry"}
                aria-pressed={selected.has(id)}
                data-testid="measure-entry"
                onClick={() => goTo(id)}
              >
                <span className="tv-panel-entry-kind">{parts.join(" · ")}</span>
                {measure.text && <span className="tv-panel-entry-text">{measure.text}</span>}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
