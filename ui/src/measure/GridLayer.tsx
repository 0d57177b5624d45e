// The millimetre grid over one page while annotating: an SVG layer of the page view only, so it is
// never part of the saved or printed document.
import { useDocumentState } from "@embedpdf/core/react";
import { useStore } from "zustand";
import { gridPaths } from "./grid";
import { measureRuntime } from "./runtime";

interface Props {
  documentId: string;
  pageIndex: number;
  /** The page's width on screen in px. */
  width: number;
  /** The grid shows only while annotating. */
  shown: boolean;
}

export function GridLayer({ documentId, pageIndex, width, shown }: Props) {
  const mm = useStore(measureRuntime.grid, (s) => s.mm);
  const page = useDocumentState(documentId)?.document?.pages[pageIndex];
  if (!shown || !page || !(mm > 0) || !(width > 0)) return null;
  const paths = gridPaths(mm, page.size.width, page.size.height, width / page.size.width);
  if (!paths.length) return null;
  return (
    <svg
      className="tv-grid-overlay"
      data-testid="grid-overlay"
      data-mm={mm}
      aria-hidden="true"
      viewBox={`0 0 ${page.size.width} ${page.size.height}`}
      preserveAspectRatio="none"
      style={{ position: "absolute", inset: 0, width: "100%", height: "100%", pointerEvents: "none" }}
    >
      {paths.map((p) => (
        <path key={p.color} d={p.d} stroke={p.color} strokeWidth={1} vectorEffect="non-scaling-stroke" shapeRendering="crispEdges" fill="none" />
      ))}
    </svg>
  );
}
