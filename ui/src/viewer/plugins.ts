// The viewer's plug-ins with the program's options, built once per window (a new list would
// re-create the viewer). The annotation tools come from the caller, which puts them together.
import { createPluginRegistration, type PluginBatchRegistrations } from "@embedpdf/core";
import type { AnnotationTool, AnnotationToolOverride } from "@embedpdf/plugin-annotation";
import { AnnotationPluginPackage } from "@embedpdf/plugin-annotation/react";
import { BookmarkPluginPackage } from "@embedpdf/plugin-bookmark/react";
import { DocumentManagerPluginPackage } from "@embedpdf/plugin-document-manager/react";
import { ExportPluginPackage } from "@embedpdf/plugin-export/react";
import { HistoryPluginPackage } from "@embedpdf/plugin-history/react";
import { InteractionManagerPluginPackage } from "@embedpdf/plugin-interaction-manager/react";
import { PanPluginPackage } from "@embedpdf/plugin-pan/react";
import { RedactionPluginPackage } from "@embedpdf/plugin-redaction/react";
import { RenderPluginPackage } from "@embedpdf/plugin-render/react";
import { RotatePluginPackage } from "@embedpdf/plugin-rotate/react";
import { ScrollPluginPackage, ScrollStrategy } from "@embedpdf/plugin-scroll/react";
import { SearchPluginPackage } from "@embedpdf/plugin-search/react";
import { SelectionPluginPackage } from "@embedpdf/plugin-selection/react";
import { SpreadMode, SpreadPluginPackage } from "@embedpdf/plugin-spread/react";
import { ThumbnailPluginPackage } from "@embedpdf/plugin-thumbnail/react";
import { TilingPluginPackage } from "@embedpdf/plugin-tiling/react";
import { ViewportPluginPackage } from "@embedpdf/plugin-viewport/react";
import { ZoomMode, ZoomPluginPackage } from "@embedpdf/plugin-zoom/react";
import { createRefitRule } from "./refit";
import { MAX_ZOOM, MIN_ZOOM } from "./viewMath";

export const DEFAULT_AUTHOR = "Tavlendo";

// The gap around the pages and between them, CSS pixels.
export const VIEWPORT_GAP = 16;
export const PAGE_GAP = 12;

// The documents one window's viewer holds open at once.
export const MAX_DOCUMENTS = 20;

export function viewerPlugins(userName: string, tools: (AnnotationTool | AnnotationToolOverride)[]): PluginBatchRegistrations {
  return [
    createPluginRegistration(DocumentManagerPluginPackage, { maxDocuments: MAX_DOCUMENTS }),
    createPluginRegistration(ViewportPluginPackage, { viewportGap: VIEWPORT_GAP }),
    createPluginRegistration(ScrollPluginPackage, { defaultStrategy: ScrollStrategy.Vertical, defaultPageGap: PAGE_GAP }),
    createPluginRegistration(RenderPluginPackage, { withForms: true, withAnnotations: false }),
    createPluginRegistration(TilingPluginPackage, { tileSize: 768, overlapPx: 2.5, extraRings: 0 }),
    createPluginRegistration(InteractionManagerPluginPackage),
    createPluginRegistration(ZoomPluginPackage, {
      defaultZoomLevel: ZoomMode.FitPage,
      minZoom: MIN_ZOOM,
      maxZoom: MAX_ZOOM,
      refitOnResize: createRefitRule(() => ({ width: window.innerWidth, height: window.innerHeight })),
    }),
    createPluginRegistration(RotatePluginPackage),
    createPluginRegistration(SpreadPluginPackage, { defaultSpreadMode: SpreadMode.None }),
    createPluginRegistration(PanPluginPackage, { defaultMode: "never" }),
    createPluginRegistration(SelectionPluginPackage),
    createPluginRegistration(SearchPluginPackage),
    createPluginRegistration(ThumbnailPluginPackage, { width: 132, gap: 12, labelHeight: 18, paddingY: 8 }),
    createPluginRegistration(HistoryPluginPackage),
    createPluginRegistration(AnnotationPluginPackage, {
      annotationAuthor: userName || DEFAULT_AUTHOR,
      autoCommit: true,
      selectAfterCreate: false,
      deactivateToolAfterCreate: false,
      editAfterCreate: false,
      // Links are followed by the link renderer, after the person confirms a web address.
      autoOpenLinks: false,
      tools,
    }),
    createPluginRegistration(RedactionPluginPackage, { drawBlackBoxes: true }),
    createPluginRegistration(BookmarkPluginPackage),
    createPluginRegistration(ExportPluginPackage, { defaultFileName: "document.pdf" }),
  ];
}
