// Puts the commit acknowledgement around the window's annotation plug-in, once per plug-in, and
// registers the image placing tools before any page mounts (a page takes its tools' pointer
// handlers when it mounts); dragged annotations snap to the grid.
import type { PluginRegistry } from "@embedpdf/core";
import { PdfAnnotationSubtype, uuidV4, type PdfAnnotationObject } from "@embedpdf/models";
import { AnnotationPlugin } from "@embedpdf/plugin-annotation";
import { ensurePlacementTool } from "../stamps/placement";
import { installCommitAck, type AnnotationPluginLike, type WriteEvent } from "../annotations/commitAck";
import { installGridDrag, type DraggingPlugin } from "../measure/gridDrag";
import { measureRuntime } from "../measure/runtime";

const guarded = new WeakMap<object, (event: WriteEvent) => void>();

export function installAnnotationGuard(registry: PluginRegistry): (() => void) | undefined {
  const plugin = registry.getPlugin(AnnotationPlugin.id) as (AnnotationPluginLike & { provides(): ReturnType<AnnotationPlugin["provides"]> }) | null;
  if (!plugin) return undefined;
  let record = guarded.get(plugin);
  if (!record) {
    record = installCommitAck(plugin);
    guarded.set(plugin, record);
  }
  const recorder = record;
  // Dragged annotations follow the millimetre grid while snapping to it is on.
  installGridDrag(plugin as unknown as DraggingPlugin, () => measureRuntime.gridStep());
  ensurePlacementTool(plugin.provides(), "stamp");
  ensurePlacementTool(plugin.provides(), "signature");
  if (navigator.webdriver === true) exposeForTests(plugin.provides());
  return plugin.provides().onAnnotationEvent((event) => {
    if (event.type === "create" || event.type === "update") recorder(event as WriteEvent);
  });
}

type Capability = ReturnType<AnnotationPlugin["provides"]>;

declare global {
  interface Window {
    __tvMarks?: {
      list(documentId: string): { id: string; type: number; pageIndex: number; rect: unknown; custom: unknown; contents?: string; strokeColor?: string; strokeWidth?: number; author?: string }[];
      select(documentId: string, ids: string[]): void;
      // One annotation as JSON text, every field the viewer holds.
      get(documentId: string, id: string): string | null;
      pending(documentId: string): boolean;
      addSquare(documentId: string, pageIndex: number, x: number, y: number, width: number, height: number): string;
      tool(documentId: string, toolId: string | null): void;
    };
  }
}

// For the end-to-end tests (only while the page is driven by WebDriver): the annotations of a
// document with their geometry, and selecting some of them.
function exposeForTests(annotation: Capability): void {
  window.__tvMarks = {
    list: (documentId) =>
      annotation
        .forDocument(documentId)
        .getAnnotations()
        .map((t) => {
          const o = t.object as { id: string; type: number; pageIndex: number; rect: unknown; custom?: unknown; contents?: string; strokeColor?: string };
          return { id: o.id, type: o.type, pageIndex: o.pageIndex, rect: o.rect, custom: o.custom, contents: o.contents, strokeColor: o.strokeColor, strokeWidth: (o as { strokeWidth?: number }).strokeWidth, author: (o as { author?: string }).author };
        }),
    select: (documentId, ids) => annotation.forDocument(documentId).setSelection(ids),
    get: (documentId, id) => {
      const tracked = annotation.forDocument(documentId).getAnnotationById(id);
      return tracked ? JSON.stringify(tracked.object) : null;
    },
    pending: (documentId) => annotation.forDocument(documentId).getState().hasPendingChanges === true,
    tool: (documentId, toolId) => {
      // As picking a tool does: the selection ends first.
      annotation.forDocument(documentId).deselectAnnotation();
      annotation.forDocument(documentId).setActiveTool(toolId);
    },
    addSquare: (documentId, pageIndex, x, y, width, height) => {
      const id = uuidV4();
      annotation.forDocument(documentId).createAnnotation(pageIndex, {
        id,
        type: PdfAnnotationSubtype.SQUARE,
        pageIndex,
        rect: { origin: { x, y }, size: { width, height } },
        strokeColor: "#1565c0",
        color: "transparent",
        strokeWidth: 2,
        opacity: 1,
        flags: ["print"],
        created: new Date(),
      } as PdfAnnotationObject);
      return id;
    },
  };
}
