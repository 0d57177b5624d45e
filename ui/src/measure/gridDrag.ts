// Dragging selected annotations with grid snapping on: the viewer's annotation plug-in hands every
// drag delta (one annotation or a group) to its `updateDrag`, which clamps it to the page and moves
// the previews; the commit takes the delta it stored. Wrapping that one method moves the dragged
// annotations' top left corner onto the grid both in the preview and in the result.
import type { Position, Rect } from "@embedpdf/models";
import { dragCorner, gridDragOffset } from "./grid";

export interface DraggingPlugin {
  updateDrag(documentId: string, rawDelta: Position): Position;
  getDragState(documentId: string): { primaryIds: string[]; originalRects: Map<string, Rect> } | null;
}

const wrapped = new WeakSet<object>();

/** Wraps the plug-in's drag once; `step` gives the grid step in points, 0 without grid snapping. */
export function installGridDrag(plugin: DraggingPlugin, step: () => number): void {
  if (wrapped.has(plugin)) return;
  wrapped.add(plugin);
  const update = plugin.updateDrag.bind(plugin);
  plugin.updateDrag = (documentId, rawDelta) => update(documentId, snappedDelta(plugin, documentId, rawDelta, step()));
}

function snappedDelta(plugin: DraggingPlugin, documentId: string, delta: Position, step: number): Position {
  if (!(step > 0)) return delta;
  const state = plugin.getDragState(documentId);
  if (!state) return delta;
  const dragged = state.primaryIds.map((id) => state.originalRects.get(id)).filter((r): r is Rect => !!r);
  const corner = dragCorner(dragged.length ? dragged : state.originalRects.values());
  return corner ? gridDragOffset(corner, delta, step) : delta;
}
