// The measurement being drawn, shown as it will be committed: the measure renderer's drawing with
// its label, over the measured annotation the tool previews.
import type { PdfAnnotationObject } from "@embedpdf/models";
import { createRenderer, useRegisterRenderers, type AnnotationRendererProps, type BoxedAnnotationRenderer } from "@embedpdf/plugin-annotation/react";
import { useMemo } from "react";
import { isMeasurement, measureRenderer } from "./MeasureView";

export function measurePreviewRenderer(id: string): BoxedAnnotationRenderer {
  return createRenderer<PdfAnnotationObject, PdfAnnotationObject>({
    id,
    matchesPreview: (preview) => isMeasurement(preview.data as PdfAnnotationObject),
    renderPreview: ({ data, scale }) =>
      measureRenderer.render({ currentObject: data, isSelected: false, isEditing: false, scale, pageIndex: data.pageIndex, documentId: "", appearanceActive: false } as AnnotationRendererProps),
  });
}

/** Registers the preview with the viewer's renderers while the view lives (one entry per view: the viewer drops an entry by its id). */
export function useMeasurePreview(documentId: string): void {
  const renderers = useMemo(() => [measurePreviewRenderer(`tvMeasurePreview:${documentId}`)], [documentId]);
  useRegisterRenderers(renderers);
}
