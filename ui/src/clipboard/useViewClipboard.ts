// The document view's clipboard and selection keys: Ctrl+C / Ctrl+X on selected annotations, Delete,
// the system copy event that carries our marker, and paste (our annotations, an image file, an image
// of another program, else a notice). A hidden view, a modal or a text field keeps them off.
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { useEffect, useRef } from "react";
import { showToast } from "../dialogs/dialogStore";
import { translate } from "../i18n/i18n";
import { isEditableTarget, isKeyIgnored, isModalOpen } from "../keys/keys";
import type { PlatformAdapter } from "../platform/types";
import { copyAnnotations, hasClipItems, marker, pasteAnnotations, placeImage } from "./annotationClipboard";
import { DIAGRAM_PX_PER_PT, dropPoint, ImageError, isOwnClipboard } from "./clipboardLogic";
import type { Rect as Box } from "@embedpdf/models";

export interface PasteTarget {
  pageIndex: number;
  page: { width: number; height: number };
  visible: Box | null;
  rotated: boolean;
}

export function useViewClipboard(documentId: string, active: boolean, platform: PlatformAdapter, target: () => PasteTarget | null): void {
  const { provides: annotation } = useAnnotationCapability();
  const targetRef = useRef(target);
  targetRef.current = target;

  useEffect(() => {
    if (!active || !annotation) return;
    const scope = annotation.forDocument(documentId);

    const onKeyDown = (event: KeyboardEvent) => {
      if (isKeyIgnored(event) || isEditableTarget(event.target)) return;
      const ctrl = event.ctrlKey || event.metaKey;
      const key = event.key.toLowerCase();
      const selected = scope.getSelectedAnnotations();
      if (ctrl && !event.shiftKey && (key === "c" || key === "x") && selected.length > 0) {
        // The copy event that follows carries the marker; the default copy is prevented there.
        const cut = key === "x";
        void copyAnnotations(annotation, documentId, cut).then((count) => {
          if (count > 0) showToast(translate(cut ? "viewer.annotationsCut" : "viewer.annotationsCopied", { count }));
        });
      } else if (!ctrl && (event.key === "Delete" || event.key === "Backspace") && selected.length > 0) {
        event.preventDefault();
        const removable = selected.filter((a) => !annotation.isAnnotationStructurallyLocked(a.object, documentId));
        if (removable.length > 0) scope.deleteAnnotations(removable.map((a) => ({ pageIndex: a.object.pageIndex, id: a.object.id })));
      }
    };

    // WebKit runs copy and paste on a page without an editable selection only when the "before"
    // event is prevented: the view enables them for its annotations and for pastes.
    const enableCopy = (event: Event) => {
      if (marker.count > 0 || scope.getSelectedAnnotations().length > 0) event.preventDefault();
    };
    const enablePaste = (event: Event) => {
      if (!isModalOpen() && !isEditableTarget(event.target) && !isEditableTarget(document.activeElement)) event.preventDefault();
    };
    const onCopy = (event: ClipboardEvent) => {
      if (marker.onCopyEvent(event.clipboardData)) event.preventDefault();
    };

    const onPaste = (event: ClipboardEvent) => {
      if (isModalOpen() || isEditableTarget(event.target) || isEditableTarget(document.activeElement)) return;
      const place = targetRef.current();
      if (!place) return;
      event.preventDefault();
      const data = event.clipboardData;
      const own = isOwnClipboard(marker, hasClipItems(), data);
      if (own === true) {
        pasteAnnotations(annotation, documentId, place.pageIndex, place.page);
        return;
      }
      const point = dropPoint(place.page, place.visible, place.rotated);
      const file = [...(data?.files ?? [])].find((f) => f.type.startsWith("image/"));
      void (async () => {
        try {
          if (file) {
            await placeImage(scope, place.pageIndex, place.page, point, file);
            showToast(translate("viewer.imagePasted"), "success");
            return;
          }
          const image = await platform.clipboardImage();
          if (image) {
            await placeImage(scope, place.pageIndex, place.page, point, image, DIAGRAM_PX_PER_PT);
            showToast(translate("viewer.diagramPasted"), "success");
            return;
          }
        } catch (failure) {
          const text = failure instanceof ImageError ? translate(failure.key) : failure instanceof Error ? failure.message : String(failure);
          showToast(translate("viewer.pasteErrorDetail", { error: text }), "error");
          return;
        }
        if (own === "undecided") pasteAnnotations(annotation, documentId, place.pageIndex, place.page);
        else showToast(translate("viewer.clipboardEmpty"));
      })();
    };

    const onDocument: [string, (event: never) => void][] = [
      ["copy", onCopy],
      ["cut", onCopy],
      ["paste", onPaste],
      ["beforecopy", enableCopy],
      ["beforecut", enableCopy],
      ["beforepaste", enablePaste],
    ];
    window.addEventListener("keydown", onKeyDown);
    for (const [type, handler] of onDocument) document.addEventListener(type, handler as EventListener);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      for (const [type, handler] of onDocument) document.removeEventListener(type, handler as EventListener);
    };
  }, [active, annotation, documentId, platform]);
}
