// The geometry of dragging a tab: when the drag starts, when the tab is being pulled out of the
// window, and where it drops in the strip.

export const DRAG_START_PX = 6;
export const DETACH_BELOW_PX = 70;

export function dragStarted(dx: number, dy: number): boolean {
  return Math.hypot(dx, dy) >= DRAG_START_PX;
}

// Pulled out: the pointer left the window, or is more than 70 px below the strip.
export function isDetaching(pointer: { x: number; y: number }, stripBottom: number, viewport: { width: number; height: number }): boolean {
  const outside = pointer.x < 0 || pointer.y < 0 || pointer.x >= viewport.width || pointer.y >= viewport.height;
  return outside || pointer.y - stripBottom > DETACH_BELOW_PX;
}

// The index of the first tab whose centre lies right of the pointer (the end when none), less one
// when the dragged tab came from the left of it.
export function dropIndex(centres: number[], pointerX: number, from: number): number {
  let index = centres.findIndex((c) => c > pointerX);
  if (index < 0) index = centres.length;
  return index > from ? index - 1 : index;
}
