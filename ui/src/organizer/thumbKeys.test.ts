import { expect, test, vi } from "vitest";
import { thumbnailClipKey } from "./thumbKeys";

function setup(pages: number[]) {
  const board = { copy: vi.fn(async () => true), cut: vi.fn(async () => true), paste: vi.fn(async () => [4, 5]), remove: vi.fn(async () => true) };
  const ctx = { pages, setSelection: vi.fn(), clearSelection: vi.fn() };
  return { board, ctx };
}
const key = (k: string, ctrl = false) => ({ key: k, ctrlKey: ctrl, metaKey: false, altKey: false });

test("Ctrl+C copies the pages worked on (the current one when nothing is selected)", () => {
  const { board, ctx } = setup([2]);
  expect(thumbnailClipKey(key("c", true), ctx, board)).toBe(true);
  expect(board.copy).toHaveBeenCalledWith([2]);
});

test("Ctrl+V pastes after the last page worked on and selects the pasted pages", async () => {
  const { board, ctx } = setup([1, 3]);
  thumbnailClipKey(key("v", true), ctx, board);
  expect(board.paste).toHaveBeenCalledWith(3);
  await vi.waitFor(() => expect(ctx.setSelection).toHaveBeenCalledWith([4, 5]));
});

test("Ctrl+X and Delete clear the selection after they succeed; other keys are left to the list", async () => {
  const a = setup([0, 1]);
  thumbnailClipKey(key("Delete"), a.ctx, a.board);
  expect(a.board.remove).toHaveBeenCalledWith([0, 1]);
  thumbnailClipKey(key("x", true), a.ctx, a.board);
  expect(a.board.cut).toHaveBeenCalledWith([0, 1]);
  await vi.waitFor(() => expect(a.ctx.clearSelection).toHaveBeenCalledTimes(2));
  expect(thumbnailClipKey(key("a", true), a.ctx, a.board)).toBe(false);
  expect(thumbnailClipKey(key("Escape"), a.ctx, a.board)).toBe(false);
});
