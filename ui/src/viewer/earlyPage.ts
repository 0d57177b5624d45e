// Page 1 as the back end drew it, per document, from its arrival until the viewer's own drawing of the
// page is on screen (then dropped, with its pixels). Where it sits: the viewer's vertical layout at the
// zoom the picture was drawn for (pages centred in a column as wide as the widest page, a gap between
// pages, the column centred in the viewport).
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import type { FirstPagePicture } from "../platform/types";

const pictures = createStore<Record<string, FirstPagePicture>>(() => ({}));

export function setEarlyPage(documentId: string, picture: FirstPagePicture): void {
  pictures.setState((s) => ({ ...s, [documentId]: picture }));
}

export function dropEarlyPage(documentId: string): void {
  if (!(documentId in pictures.getState())) return;
  pictures.setState((s) => {
    const { [documentId]: _dropped, ...rest } = s;
    return rest;
  }, true);
}

export function useEarlyPage(documentId: string): FirstPagePicture | undefined {
  return useStore(pictures, (s) => s[documentId]);
}

export interface EarlyBox {
  // The column of pages (the viewer's scroller content).
  columnWidth: number;
  columnHeight: number;
  // Page 1 inside the column.
  left: number;
  width: number;
  height: number;
}

export function earlyPageBox(picture: Pick<FirstPagePicture, "scale" | "pageWidth" | "pageHeight" | "maxWidth" | "totalHeight" | "pageCount">, pageGap: number): EarlyBox {
  const { scale } = picture;
  return {
    columnWidth: picture.maxWidth * scale,
    columnHeight: picture.totalHeight * scale + Math.max(0, picture.pageCount - 1) * pageGap,
    left: ((picture.maxWidth - picture.pageWidth) * scale) / 2,
    width: picture.pageWidth * scale,
    height: picture.pageHeight * scale,
  };
}
