// The document's tracked annotations for the lists, and going to one of them: its page scrolled so
// that the annotation's top left sits below the top of the view, and the annotation selected.
import { useAnnotation } from "@embedpdf/plugin-annotation/react";
import { useScroll } from "@embedpdf/plugin-scroll/react";
import { useViewportCapability } from "@embedpdf/plugin-viewport/react";
import { useCallback, useMemo } from "react";
import { scrollRectToTop } from "../viewer/scrollTo";
import type { TrackedLike } from "./annotationList";

export function useAnnotationList(documentId: string) {
  const { state, provides: annotations } = useAnnotation(documentId);
  const { provides: scroll } = useScroll(documentId);
  const { provides: viewport } = useViewportCapability();
  const tracked = useMemo(() => Object.values(state.byUid ?? {}) as unknown as TrackedLike[], [state.byUid]);
  const selected = useMemo(() => new Set(state.selectedUids ?? []), [state.selectedUids]);

  const goTo = useCallback(
    (id: string) => {
      const found = annotations?.getAnnotationById(id);
      if (!found || !scroll || !viewport) return;
      const { pageIndex, rect } = found.object;
      scrollRectToTop(scroll, viewport, documentId, pageIndex, { origin: rect.origin, size: { width: 0, height: 0 } });
      annotations?.selectAnnotation(pageIndex, id);
    },
    [annotations, scroll, viewport, documentId],
  );

  return { tracked, selected, goTo };
}
