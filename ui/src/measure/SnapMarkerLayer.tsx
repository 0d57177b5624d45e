// The snap marker of a page: where a measured point snapped to the drawing, with the kind of point
// beside it; while the page's lines load without a hit, a note at the page's corner.
import { useDocumentState } from "@embedpdf/core/react";
import { useStore } from "zustand";
import { measureRuntime } from "./runtime";
import { markerLabel } from "./session";
import type { SnapHit } from "./snapper";
import "./measure.css";

export const MARKER_COLOR = "#FF8D00";
const MARK = 16;

/** The mark of a snap kind, in a 16 × 16 box centred on the point. */
export function markPath(kind: SnapHit["kind"]): string {
  switch (kind) {
    case "end":
      return "M2 2 H14 V14 H2 Z";
    case "intersection":
      return "M2 2 L14 14 M14 2 L2 14";
    case "mid":
      return "M8 2 L14 13 H2 Z";
    case "on":
      return "M8 1 L15 8 L8 15 L1 8 Z";
  }
}

export function SnapMarkerLayer({ documentId, pageIndex }: { documentId: string; pageIndex: number }) {
  const marker = useStore(measureRuntime.session.store, (s) => (s.marker?.documentId === documentId && s.marker.pageIndex === pageIndex ? s.marker : null));
  const scale = useDocumentState(documentId)?.scale ?? 1;
  if (!marker) return null;
  const label = markerLabel(marker);
  if (!label) return null;
  const hit = marker.hit;
  if (!hit) {
    return (
      <div className="tv-snap-marker tv-snap-loading" data-testid="snap-marker" data-loading="true">
        <span className="tv-snap-label">{label}</span>
      </div>
    );
  }
  return (
    <div className="tv-snap-marker" data-testid="snap-marker" data-kind={hit.kind} style={{ left: hit.x * scale - MARK / 2, top: hit.y * scale - MARK / 2 }}>
      <svg width={MARK} height={MARK} viewBox={`0 0 ${MARK} ${MARK}`} aria-hidden="true">
        <path d={markPath(hit.kind)} fill="none" stroke={MARKER_COLOR} strokeWidth={2} strokeLinejoin="miter" />
      </svg>
      <span className="tv-snap-label">{label}</span>
    </div>
  );
}
