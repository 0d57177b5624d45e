import { expect, test, vi } from "vitest";
import { thumbnailClipKey, type ThumbKeyContext } from "./thumbKeys";

function context(selected: number[], overrides: Partial<ThumbKeyContext> = {}) {
  const board = { copy: vi.fn(async () => true), cut: vi.fn(async () => true), paste: vi.fn(async () => [4, 5]), remove: vi.fn(async () => true) };
  const setSelected = vi.fn();
  const ctx: ThumbKeyContext = { selected: new Set(selected), pageCount: 6, currentIndex: 2, busy: false, board, setSelected, ...overrides };
  return { ctx, board, setSelected };
}
const key = (k: string, ctrl = false) => ({ key: k, ctrlKey: ctrl, metaKey: false, shiftKey: false, altKey: false });

test("Ctrl+C with nothing selected copies the current page", () => {
  const { ctx, board } = context([]);
  expect(thumbnailClipKey(key("c", true), ctx)).toBe(true);
  expect(board.copy).toHaveBeenCalledWith([2]);
});

test("Ctrl+V pastes after the last page worked on and selects the pasted pages", async () => {
  const { ctx, board, setSelected } = context([1, 3]);
  thumbnailClipKey(key("v", true), ctx);
  expect(board.paste).toHaveBeenCalledWith(3);
  await vi.waitFor(() => expect(setSelected).toHaveBeenCalledWith(new Set([4, 5])));
});

test("Delete removes and clears; Escape clears; Ctrl+A selects all; nothing while busy", async () => {
  const a = context([0, 1]);
  thumbnailClipKey(key("Delete"), a.ctx);
  expect(a.board.remove).toHaveBeenCalledWith([0, 1]);
  await vi.waitFor(() => expect(a.setSelected).toHaveBeenCalledWith(new Set()));
  const b = context([]);
  expect(thumbnailClipKey(key("Escape"), b.ctx)).toBe(false);
  thumbnailClipKey(key("a", true), b.ctx);
  expect(b.setSelected).toHaveBeenCalledWith(new Set([0, 1, 2, 3, 4, 5]));
  const c = context([1], { busy: true });
  expect(thumbnailClipKey(key("c", true), c.ctx)).toBe(false);
  expect(c.board.copy).not.toHaveBeenCalled();
});
