// The page-clip keys of the thumbnails list (the list calls them while it has the focus, no operation
// runs and the focus is not in a text field).
import type { PageClipboard } from "./pageClipboard";

export interface ThumbKeyContext {
  pages: number[]; // the selected pages, else the current one
  setSelection(pages: readonly number[]): void;
  clearSelection(): void;
}

// Handles the key and answers whether it was one of the clipboard's; the work runs on.
export function thumbnailClipKey(
  event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey">,
  ctx: ThumbKeyContext,
  board: Pick<PageClipboard, "copy" | "cut" | "paste" | "remove">,
): boolean {
  if (event.altKey) return false;
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  const { pages } = ctx;
  if (ctrl && key === "c") void board.copy(pages);
  else if (ctrl && key === "x") void board.cut(pages).then((ok) => ok && ctx.clearSelection());
  else if (ctrl && key === "v") void board.paste(pages[pages.length - 1]).then((pasted) => pasted && ctx.setSelection(pasted));
  else if (!ctrl && (event.key === "Delete" || event.key === "Backspace")) void board.remove(pages).then((ok) => ok && ctx.clearSelection());
  else return false;
  return true;
}
