// The millimetre grid over one page while annotating: CSS backgrounds only, so it is never part of
// the saved or printed document.
import { useDocumentState } from "@embedpdf/core/react";
import { useAnnotationPlugin } from "@embedpdf/plugin-annotation/react";
import { useEffect } from "react";
import { useStore } from "zustand";
import { gridBackground } from "./grid";
import { installGridDrag, type DraggingPlugin } from "./gridDrag";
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
  const { plugin } = useAnnotationPlugin();
  // The drag of selected annotations follows the grid from the first page shown on.
  useEffect(() => {
    if (plugin) installGridDrag(plugin as unknown as DraggingPlugin, () => measureRuntime.gridStep());
  }, [plugin]);
  if (!shown || !page || !(mm > 0) || !(width > 0)) return null;
  const background = gridBackground(mm, page.size.width, page.size.height, width / page.size.width);
  if (!background) return null;
  return <div className="tv-grid-overlay" data-testid="grid-overlay" data-mm={mm} aria-hidden="true" style={{ position: "absolute", inset: 0, pointerEvents: "none", ...background }} />;
}
