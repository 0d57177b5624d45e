// The page-clip keys of the thumbnails list (while it has the focus, no operation runs and the focus is
// not in a text field).
import type { PageClipboard } from "./pageClipboard";
import { pagesToWorkOn } from "./pageClipboard";

export interface ThumbKeyContext {
  selected: ReadonlySet<number>;
  pageCount: number;
  currentIndex: number;
  busy: boolean;
  board: Pick<PageClipboard, "copy" | "cut" | "paste" | "remove">;
  setSelected(next: Set<number>): void;
}

// Handles the key and answers whether it was one of the list's; the work runs on.
export function thumbnailClipKey(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">, ctx: ThumbKeyContext): boolean {
  if (ctx.busy || event.altKey) return false;
  const ctrl = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  const pages = pagesToWorkOn(ctx.selected, ctx.pageCount, ctx.currentIndex);
  if (ctrl && key === "c") void ctx.board.copy(pages);
  else if (ctrl && key === "x") void ctx.board.cut(pages).then((ok) => ok && ctx.setSelected(new Set()));
  else if (ctrl && key === "v") void ctx.board.paste(pages[pages.length - 1]).then((pasted) => pasted && ctx.setSelected(new Set(pasted)));
  else if (ctrl && key === "a") ctx.setSelected(new Set(Array.from({ length: ctx.pageCount }, (_, i) => i)));
  else if (!ctrl && (event.key === "Delete" || event.key === "Backspace")) void ctx.board.remove(pages).then((ok) => ok && ctx.setSelected(new Set()));
  else if (!ctrl && event.key === "Escape" && ctx.selected.size > 0) ctx.setSelected(new Set());
  else return false;
  return true;
}
