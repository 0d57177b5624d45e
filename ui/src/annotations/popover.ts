// Where a popover goes: under its anchor (aligned to its start or end), 4 px away, kept 6 px inside
// the window; above the anchor when it would leave the window at the bottom and fits above, else
// pinned 6 px above the bottom.
export const POPOVER_GAP = 4;
export const POPOVER_MARGIN = 6;

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export function placePopover(
  anchor: Box,
  size: { width: number; height: number },
  view: { width: number; height: number },
  align: "start" | "end" = "start",
): { left: number; top: number } {
  const wanted = align === "end" ? anchor.left + anchor.width - size.width : anchor.left;
  const maxLeft = view.width - POPOVER_MARGIN - size.width;
  const left = Math.max(POPOVER_MARGIN, Math.min(wanted, maxLeft));
  const below = anchor.top + anchor.height + POPOVER_GAP;
  let top = below;
  if (below + size.height > view.height - POPOVER_MARGIN) {
    const above = anchor.top - POPOVER_GAP - size.height;
    top = above >= POPOVER_MARGIN ? above : Math.max(POPOVER_MARGIN, view.height - POPOVER_MARGIN - size.height);
  }
  return { left, top };
}
