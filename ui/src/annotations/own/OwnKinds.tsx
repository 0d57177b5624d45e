// What the document view runs for the own kinds: following links, asking a new link's target, the
// clean-up of empty text boxes, the right click that finishes a polyline or polygon, the drawing
// state of the annotation layer, and the own tools' buttons.
import { PdfAnnotationSubtype, uuidV4, type PdfAnnotationObject, type PdfFreeTextAnnoObject, type PdfLinkTarget } from "@embedpdf/models";
import { useDocumentState } from "@embedpdf/core/react";
import { useAnnotationCapability } from "@embedpdf/plugin-annotation/react";
import { useScroll } from "@embedpdf/plugin-scroll/react";
import { useEffect, useMemo, useRef, useState } from "react";
import { showDialog, showToast } from "../../dialogs/dialogStore";
import { translate } from "../../i18n/i18n";
import { platform } from "../../platform";
import { isOwnBubble, isOwnLink, isOwnText } from "../extraData";
import { adoptsForeignText, needsNoStroke } from "./extra";
import { EmptyTextCleanup } from "./cleanup";
import { followLink } from "./links";
import { askTargetInDialog, initialTargetText } from "./linkDialog";
import { clearViewerEditing, ownKindsEvents, startEditing, updateAnnotationSafely } from "./ownKindsEvents";
import { clickBoxSize } from "./text";
import { BUBBLE_TOOL_ID, LINK_TOOL_ID, TAG_TOOL_ID } from "./tools";

// Tools that draw over existing annotations: their frames take no pointer events meanwhile.
const DRAWING_TOOLS = new Set([
  "ink",
  "inkHighlighter",
  "square",
  "circle",
  "polygon",
  "line",
  "lineArrow",
  "polyline",
  BUBBLE_TOOL_ID,
  "highlight",
  "underline",
  "strikeout",
  LINK_TOOL_ID,
  "measureDistance",
  "measurePerimeter",
  "measureArea",
  "measureAngle",
  "measureCalibrate",
]);
const PLACING_TOOLS = new Set(["freeText", TAG_TOOL_ID]);
const SECOND_CLICK_MS = 600;
const SECOND_CLICK_PX = 4;
const RIGHT_CLICK_FINISHES = new Set(["polyline", "polygon", "measurePerimeter", "measureArea", "measureAngle"]);

export function useActiveToolId(documentId: string): string | null {
  const { provides } = useAnnotationCapability();
  const [toolId, setToolId] = useState<string | null>(null);
  useEffect(() => {
    if (!provides) return;
    const scope = provides.forDocument(documentId);
    setToolId(scope.getActiveTool()?.id ?? null);
    return scope.onActiveToolChange((tool) => setToolId(tool?.id ?? null));
  }, [provides, documentId]);
  return toolId;
}

// The class of a page's annotation layer: marked while a drawing tool is active.
export function useAnnotationLayerClass(documentId: string): string {
  const toolId = useActiveToolId(documentId);
  return toolId && DRAWING_TOOLS.has(toolId) ? "tv-annotation-layer anno-drawing" : "tv-annotation-layer";
}

export function OwnKinds({ documentId, active, pageCount, annotating }: { documentId: string; active: boolean; pageCount: number; annotating: boolean }) {
  const { provides } = useAnnotationCapability();
  const { provides: scroll } = useScroll(documentId);
  const scope = useMemo(() => provides?.forDocument(documentId) ?? null, [provides, documentId]);
  const toolId = useActiveToolId(documentId);
  const activeRef = useRef(active);
  activeRef.current = active;
  const docState = useDocumentState(documentId);
  const docRef = useRef(docState);
  docRef.current = docState;

  // View mode follows links; in annotate mode a click selects them.
  const annotatingRef = useRef(annotating);
  annotatingRef.current = annotating;
  useEffect(() => {
    ownKindsEvents.setAnnotating(documentId, () => annotatingRef.current);
    ownKindsEvents.setScope(documentId, scope);
    return () => {
      ownKindsEvents.setAnnotating(documentId, null);
      ownKindsEvents.setScope(documentId, null);
    };
  }, [documentId, scope]);

  useEffect(
    () =>
      ownKindsEvents.listen((event) => {
        if (event.documentId !== documentId || event.type !== "followLink") return;
        void followLink(event.target, {
          toast: (key, params, kind) => showToast(translate(key, params), kind ?? "info"),
          confirm: async (url) => {
            const { choice } = await showDialog({
              title: translate("updates.openWebAsk"),
              message: translate("updates.confirmUrl", { url }),
              buttons: [
                { label: translate("updates.cancel"), value: false },
                { label: translate("updates.open"), value: true, primary: true },
              ],
            });
            return choice === true;
          },
          openWebLink: (url) => platform.openWebLink(url),
          goToPage: (pageIndex) => scroll?.scrollToPage({ pageNumber: pageIndex + 1, behavior: "instant" }),
        });
      }),
    [documentId, scroll],
  );

  // After an edit of an own text ends, the viewer's edit mode is cleared unless another annotation
  // was selected meanwhile (which clears it by itself).
  useEffect(
    () =>
      ownKindsEvents.listen((event) => {
        if (event.documentId !== documentId || event.type !== "editEnded") return;
        setTimeout(() => {
          if (!activeRef.current || !scope) return;
          const selected = scope.getSelectedAnnotationIds();
          // The focus leaves an own text of this document that is no longer selected.
          const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
          const focusedId = focused?.closest(`[data-document-id="${CSS.escape(documentId)}"] [data-tv-own-text]`)?.getAttribute("data-tv-own-text");
          if (focusedId && !selected.includes(focusedId)) focused?.blur();
          // With a tool active the press would draw: the next real press clears it instead.
          if (scope.getActiveTool()) return;
          // Only while the viewer still holds the text in edit mode: the press closes open menus too.
          const own = document.querySelector(`[data-tv-own-text="${CSS.escape(event.id)}"]`);
          if (own?.getAttribute("data-editing") !== "true") return;
          if (selected.length === 0 || (selected.length === 1 && selected[0] === event.id)) {
            if (document.activeElement instanceof HTMLElement && document.activeElement.isContentEditable) return;
            clearViewerEditing(event.element);
          }
        }, 150);
      }),
    [documentId, scope],
  );

  // A new own link without a target asks for one (once); cancelling removes the link.
  useEffect(() => {
    if (!scope) return;
    const asked = new Set<string>();
    return scope.onAnnotationEvent((event) => {
      if (event.type !== "create") return;
      const a = event.annotation as PdfAnnotationObject & { target?: PdfLinkTarget };
      if (a.type !== PdfAnnotationSubtype.LINK || !isOwnLink(a) || a.target || asked.has(a.id)) return;
      asked.add(a.id);
      setTimeout(() => {
        const current = scope.getAnnotationById(a.id)?.object as (PdfAnnotationObject & { target?: PdfLinkTarget }) | undefined;
        const initial = initialTargetText(current?.target, a.pageIndex, pageCount);
        void askTargetInDialog(initial, pageCount).then((target) => {
          if (!scope.getAnnotationById(a.id)) return;
          if (!target) scope.deleteAnnotation(a.pageIndex, a.id);
          else updateAnnotationSafely(scope, a.pageIndex, a.id, { target } as Partial<PdfAnnotationObject>);
        });
      }, 0);
    });
  }, [scope, pageCount]);

  // A foreign FreeText changed in more than its place becomes own text; borderless shapes lose the
  // stroke width another program gave them, in the view only.
  useEffect(() => {
    if (!scope) return;
    const offUpdates = scope.onAnnotationEvent((event) => {
      if (event.type !== "update" || event.annotation.type !== PdfAnnotationSubtype.FREETEXT) return;
      const original = event.annotation;
      if (isOwnText(original) || isOwnBubble(original) || !adoptsForeignText(original, event.patch as Record<string, unknown>)) return;
      setTimeout(() => {
        const current = scope.getAnnotationById(original.id)?.object;
        if (!current || isOwnText(current)) return;
        scope.updateAnnotation(current.pageIndex, current.id, { custom: { ...(current.custom ?? {}), tvFont: null } });
      }, 0);
    });
    const cleared = new Set<string>();
    const clearStrokes = () => {
      for (const tracked of scope.getAnnotations()) {
        const a = tracked.object as PdfAnnotationObject & { strokeWidth?: number };
        if (cleared.has(a.id) || !needsNoStroke(a)) continue;
        cleared.add(a.id);
        scope.syncAnnotationObject(a.id, { strokeWidth: 0 } as Partial<PdfAnnotationObject>);
      }
    };
    clearStrokes();
    const offState = scope.onStateChange(clearStrokes);
    return () => {
      offUpdates();
      offState();
    };
  }, [scope]);

  // Empty text boxes go: those made here, and those that had text when selected.
  useEffect(() => {
    if (!scope) return;
    const cleanup = new EmptyTextCleanup({
      now: () => performance.now(),
      look: (id) => {
        const found = scope.getAnnotationById(id)?.object;
        const selected = scope.getSelectedAnnotationIds().includes(id);
        return {
          exists: !!found,
          freeText: found?.type === PdfAnnotationSubtype.FREETEXT,
          ownBubble: !!found && isOwnBubble(found),
          contents: found?.contents ?? "",
          selected,
          editing: selected && (document.activeElement as HTMLElement | null)?.isContentEditable === true,
        };
      },
      remove: (ids) => {
        const items = ids.flatMap((id) => {
          const found = scope.getAnnotationById(id)?.object;
          return found ? [{ pageIndex: found.pageIndex, id }] : [];
        });
        if (items.length) scope.deleteAnnotations(items);
      },
    });
    let selected = new Map<string, string>();
    const offEvents = scope.onAnnotationEvent((event) => {
      if (event.type === "create" && event.annotation.type === PdfAnnotationSubtype.FREETEXT) cleanup.created(event.annotation.id);
    });
    const offState = scope.onStateChange(() => {
      const ids = scope.getSelectedAnnotationIds();
      const now = new Map<string, string>();
      for (const id of ids) {
        const found = scope.getAnnotationById(id)?.object;
        if (found?.type === PdfAnnotationSubtype.FREETEXT) now.set(id, selected.get(id) || (found.contents ?? ""));
      }
      let changed = now.size !== selected.size;
      for (const [id, contents] of selected) {
        if (!now.has(id)) {
          changed = true;
          if (contents.trim() !== "") cleanup.watch(id);
        }
      }
      selected = now;
      if (changed) cleanup.nudge();
    });
    const nudge = () => cleanup.nudge();
    window.addEventListener("pointerdown", nudge, true);
    window.addEventListener("focusout", nudge, true);
    return () => {
      offEvents();
      offState();
      window.removeEventListener("pointerdown", nudge, true);
      window.removeEventListener("focusout", nudge, true);
      cleanup.dispose();
    };
  }, [scope]);

  // A second click on a selected own text or bubble starts editing it, as a double click does.
  useEffect(() => {
    if (!active) return;
    let press: { x: number; y: number; at: number } | null = null;
    const selectedOwn = (target: EventTarget | null) => {
      const container = (target as Element | null)?.closest?.("[data-no-interaction]");
      const own = container?.querySelector("[data-tv-own-text]");
      return own && own.getAttribute("data-selected") === "true" && own.getAttribute("data-editing") !== "true" ? own : null;
    };
    const down = (e: PointerEvent) => {
      press = e.button === 0 && selectedOwn(e.target) && (e.target as HTMLElement).closest(`[data-document-id="${CSS.escape(documentId)}"]`) ? { x: e.clientX, y: e.clientY, at: performance.now() } : null;
    };
    const up = (e: PointerEvent) => {
      const p = press;
      press = null;
      if (!p || performance.now() - p.at > SECOND_CLICK_MS || Math.hypot(e.clientX - p.x, e.clientY - p.y) > SECOND_CLICK_PX) return;
      const own = selectedOwn(e.target);
      startEditing(own);
    };
    window.addEventListener("pointerdown", down, true);
    window.addEventListener("pointerup", up, true);
    return () => {
      window.removeEventListener("pointerdown", down, true);
      window.removeEventListener("pointerup", up, true);
    };
  }, [active, documentId]);

  // With the text or tag tool, a press on the page while a text is edited (or one text box is
  // selected) finishes that text and places the next box there.
  useEffect(() => {
    if (!active || !scope || !toolId || !PLACING_TOOLS.has(toolId)) return;
    let busy = false;
    const onDown = (e: PointerEvent) => {
      if (busy || e.button !== 0 || !e.isTrusted) return;
      const target = e.target as HTMLElement | null;
      const page = target?.closest<HTMLElement>(`.tv-page[data-tv-document-id="${CSS.escape(documentId)}"]`);
      if (!page || target?.isContentEditable || target?.closest("[role=menu], .tv-selection-menu")) return;
      const frame = target?.closest("[data-no-interaction]");
      if (frame) {
        const own = frame.querySelector("[data-tv-own-text]");
        if (own && own.getAttribute("data-selected") !== "true") (document.activeElement as HTMLElement | null)?.blur?.();
        return;
      }
      const editor = document.activeElement instanceof HTMLElement && document.activeElement.isContentEditable ? document.activeElement : null;
      const editedId = editor?.closest("[data-tv-own-text]")?.getAttribute("data-tv-own-text") ?? null;
      const selected = scope.getSelectedAnnotations().filter((t) => t.object.type === PdfAnnotationSubtype.FREETEXT);
      if (!editedId && selected.length !== 1) return;
      const pageIndex = Number(page.dataset.pageIndex);
      const pdfPage = docRef.current?.document?.pages[pageIndex];
      // Rotated pages keep the viewer's own handling.
      if (!pdfPage || pdfPage.rotation) return;
      e.preventDefault();
      e.stopPropagation();
      busy = true;
      // Finish the current text: an empty one goes.
      const finishedId = editedId ?? selected[0].object.id;
      editor?.blur();
      const finished = scope.getAnnotationById(finishedId)?.object;
      if (finished && (finished.contents ?? "").trim() === "" && !isOwnBubble(finished)) scope.deleteAnnotation(finished.pageIndex, finished.id);
      scope.deselectAnnotation();
      clearViewerEditing(page);
      const box = page.getBoundingClientRect();
      const scale = box.width / pdfPage.size.width;
      const at = { x: (e.clientX - box.left) / scale, y: (e.clientY - box.top) / scale };
      const toolAtPress = toolId;
      setTimeout(() => {
        busy = false;
        if (scope.getActiveTool()?.id !== toolAtPress || scope.getSelectedAnnotationIds().length > 0) return;
        const tool = scope.getActiveTool();
        if (!tool) return;
        const defaults = tool.defaults as Partial<PdfFreeTextAnnoObject>;
        const { width: pageWidth, height: pageHeight } = pdfPage.size;
        const size = clickBoxSize(defaults.fontSize ?? 12, defaults.strokeWidth ?? 0, pageWidth, pageHeight);
        const id = uuidV4();
        scope.createAnnotation(pageIndex, {
          ...defaults,
          type: PdfAnnotationSubtype.FREETEXT,
          contents: "",
          flags: ["print"],
          rect: { origin: { x: Math.min(Math.max(at.x, 0), pageWidth - size.width), y: Math.min(Math.max(at.y, 0), pageHeight - size.height) }, size },
          pageIndex,
          id,
          created: new Date(),
        } as PdfFreeTextAnnoObject);
        scope.selectAnnotation(pageIndex, id);
        requestAnimationFrame(() => requestAnimationFrame(() => startEditing(page.querySelector(`[data-tv-own-text="${CSS.escape(id)}"]`))));
      }, 0);
    };
    window.addEventListener("pointerdown", onDown, true);
    return () => window.removeEventListener("pointerdown", onDown, true);
  }, [active, scope, toolId, documentId]);

  // A right click finishes a polyline or polygon: it becomes a double click at the same place.
  useEffect(() => {
    if (!active || !toolId || !RIGHT_CLICK_FINISHES.has(toolId)) return;
    const onContextMenu = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (!target?.closest(`.tv-page[data-tv-document-id="${CSS.escape(documentId)}"]`)) return;
      e.preventDefault();
      target.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, cancelable: true, clientX: e.clientX, clientY: e.clientY, button: 0, detail: 2 }));
    };
    window.addEventListener("contextmenu", onContextMenu, true);
    return () => window.removeEventListener("contextmenu", onContextMenu, true);
  }, [active, toolId, documentId]);

  return null;
}
