// The measurements of the document in page order; a click goes to one and selects it.
import { useMemo } from "react";
import { useT } from "../i18n/i18n";
import { measureEntries } from "./annotationList";
import { useAnnotationList } from "./useAnnotationList";

const KIND_LABELS: Readonly<Record<string, string>> = {
  distance: "company038.distance",
  perimeter: "company038.perimeter",
  area: "company038.area",
  angle: "company038.angle",
};

export function MeasureTab({ documentId }: { documentId: string }) {
  const t = useT();
  const { tracked, selected, goTo } = useAnnotationList(documentId);
  const entries = useMemo(() => measureEntries(tracked), [tracked]);
  if (entries.length === 0) return <p className="tv-panel-empty">{t("company038.noMeasurements")}</p>;
  return (
    <ul className="tv-panel-list" data-testid="measure-tab">
      {entries.map(({ id, pageIndex, measure }) => {
        const kind = KIND_LABELS[measure.kind] ? t(KIND_LABELS[measure.kind]) : measure.kind;
        const parts = [kind, t("company038.pageNumber", { page: pageIndex + 1 })];
        if (measure.kind !== "angle" && measure.scale) parts.push(measure.scale);
        return (
          <li key={id}>
            <button
              className={selected.has(id) ? "tv-plain-button tv-panel-entry tv-panel-entry-selected" : "tv-plain-button tv-panel-entry"}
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
  );
}
