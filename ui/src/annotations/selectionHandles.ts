// Where the viewer puts the resize handles of a selection. It centres them on the selection's
// outline, which lies `offset` px outside the box. On a thin box (a highlighter stroke, a line of
// text markup seen from afar) handles on the usual 1 px outline would cover the box itself, so that
// pressing on it to move it grabs a handle instead and stretches it. There the outline moves out far
// enough for every handle to lie wholly outside the box.
import { useDocumentState } from "@embedpdf/core/react";
import type { Rect } from "@embedpdf/models";
import { useAnnotation } from "@embedpdf/plugin-annotation/react";
import { useMemo } from "react";

/** The viewer's resize handle size, px. */
export const HANDLE_SIZE = 12;
/** Room between a thin box and the inner edge of its handles, px. */
const HANDLE_GAP = 2;
/** A box with a side shorter than this (px) counts as thin. */
export const THIN_SIDE = 3 * HANDLE_SIZE;
/** The viewer's own outline offsets, px. */
const SINGLE_OFFSET = 1;
const GROUP_OFFSET = 2;

export interface BoxSize {
  width: number;
  height: number;
}

/** The outline offset (px) for a selection box of this size on screen; `usual` for a box that is not thin. */
export function handleOffset(size: BoxSize, usual: number): number {
  const thin = Math.min(size.width, size.height) < THIN_SIDE;
  return thin ? Math.max(usual, HANDLE_SIZE / 2 + HANDLE_GAP) : usual;
}

/** How much further out than usual (px) the outline of a selection box of this size lies: what a
 *  menu placed below the selection leaves free for the handles. */
export function outlineBeyond(size: BoxSize): number {
  return handleOffset(size, SINGLE_OFFSET) - SINGLE_OFFSET;
}

function unionSize(rects: Rect[]): BoxSize {
  const left = Math.min(...rects.map((r) => r.origin.x));
  const top = Math.min(...rects.map((r) => r.origin.y));
  const right = Math.max(...rects.map((r) => r.origin.x + r.size.width));
  const bottom = Math.max(...rects.map((r) => r.origin.y + r.size.height));
  return { width: right - left, height: bottom - top };
}

type Outline = { offset: number };

/** The outlines to give a page's annotation layer for what is selected on it now. */
export function useSelectionOutlines(documentId: string, pageIndex: number): { selectionOutline: Outline; groupSelectionOutline: Outline } {
  const { state } = useAnnotation(documentId);
  const scale = useDocumentState(documentId)?.scale ?? 1;
  const selected = state.selectedUids.map((uid) => state.byUid[uid]?.object).filter((o) => o !== undefined);
  const onPage = selected.filter((o) => o.pageIndex === pageIndex);
  let single = SINGLE_OFFSET;
  let group = GROUP_OFFSET;
  if (onPage.length === 1 && selected.length === 1) {
    const [object] = onPage;
    // The handles frame the unturned box; an annotation that keeps its size ignores the zoom.
    const box = object.unrotatedRect ?? object.rect;
    const px = object.flags?.includes("noZoom") ? 1 : scale;
    single = handleOffset({ width: box.size.width * px, height: box.size.height * px }, SINGLE_OFFSET);
  } else if (onPage.length > 0) {
    const size = unionSize(onPage.map((o) => o.rect));
    group = handleOffset({ width: size.width * scale, height: size.height * scale }, GROUP_OFFSET);
  }
  return useMemo(() => ({ selectionOutline: { offset: single }, groupSelectionOutline: { offset: group } }), [single, group]);
}
