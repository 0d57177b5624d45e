import { beforeEach, describe, expect, test, vi } from "vitest";
import { dialogStore } from "../dialogs/dialogStore";
import { createDocumentStore } from "../documents/documentStore";
import { replaceContent } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import { createPageClipStore } from "./pageClip";
import { createPageClipboard } from "./pageClipboard";

const CLIP = "/jobs/page-clip-0f8fad5b-d9cb-469f-a165-70867728950e.pdf";

function setup(kind: "desktop" | "browser" = "desktop") {
  const documents = createDocumentStore();
  documents.add({ id: "d", name: "a.pdf", path: "/a.pdf", snapshot: null, dirty: false, pageCount: 4, password: "pw", saving: false, suggestedDir: null });
  const applyPageOps = vi.fn(async (_b: Uint8Array, _p: unknown, _pw: string | null) => new Uint8Array([2]));
  const reloadWith = vi.fn(async (_id: string, _bytes: Uint8Array, _patch: unknown) => undefined);
  const data = new Map<string, string>();
  const clips = createPageClipStore({ getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) }, async () => CLIP);
  const flushPending = vi.fn(async () => true);
  const exported = async (id: string) => ({ bytes: new Uint8Array([1]), editGeneration: documents.get(id)!.editGeneration, pageCount: 4 });
  const board = createPageClipboard({
    documentId: "d",
    platform: { kind, applyPageOps },
    documents,
    exportBytes: async (id) => (await exported(id)).bytes,
    replaceContent: (id, work, key) => replaceContent({ documents, exportBytes: exported, reloadWith }, id, work, key),
    flushPending,
    clips,
  });
  return { board, documents, applyPageOps, reloadWith, clips, flushPending };
}

const last = () => dialogStore.getState().toasts.at(-1);
const cur = (index: number) => ({ source: { kind: "current" }, index, rotate: 0 });

beforeEach(() => dialogStore.setState({ dialogs: [], toasts: [] }));

describe("PageClipboard", () => {
  test("copy: distinct pages in order with the password; the toast names the range", async () => {
    const { board, applyPageOps, clips } = setup();
    expect(await board.copy([3, 0, 1, 3])).toBe(true);
    expect(applyPageOps).toHaveBeenCalledWith(new Uint8Array([1]), [cur(0), cur(1), cur(3)], "pw");
    expect(clips.current()).toMatchObject({ count: 3, from: "a.pdf" });
    expect(last()).toMatchObject({ kind: "success" });
    expect(last()!.text).toContain("1-2, 4");
    expect(board.busy.getState().busy).toBeNull();
  });

  test("nothing selected, the preview, all pages: refused", async () => {
    expect(await setup().board.copy([])).toBe(false);
    expect(await setup("browser").board.copy([1])).toBe(false);
    expect(last()).toMatchObject({ kind: "error" });
    expect(await setup().board.remove([0, 1, 2, 3])).toBe(false);
    expect(await setup().board.cut([0, 1, 2, 3])).toBe(false);
  });

  test("remove applies the removal list and marks the document dirty", async () => {
    const { board, applyPageOps, reloadWith } = setup();
    expect(await board.remove([1])).toBe(true);
    expect(applyPageOps).toHaveBeenCalledWith(new Uint8Array([1]), [cur(0), cur(2), cur(3)], "pw");
    expect(reloadWith).toHaveBeenCalledWith("d", new Uint8Array([2]), { dirty: true });
  });

  test("an edit made while the back end removes a page is kept: nothing is reloaded and the toast says so", async () => {
    const { board, documents, applyPageOps, reloadWith } = setup();
    const processing: number[] = [];
    applyPageOps.mockImplementationOnce(async () => {
      processing.push(documents.get("d")!.processing);
      documents.update("d", { dirty: true });
      return new Uint8Array([2]);
    });
    expect(await board.remove([1])).toBe(false);
    expect(processing).toEqual([1]);
    expect(reloadWith).not.toHaveBeenCalled();
    expect(documents.get("d")).toMatchObject({ dirty: true, pageCount: 4, processing: 0 });
    expect(last()).toMatchObject({ kind: "error", text: translate("company038.removeFailed", { error: translate("support.documents.changedDuring") }) });
    expect(board.busy.getState().busy).toBeNull();
  });

  test("paste: no clip, then the pasted indices after the page; a failure answers none", async () => {
    const { board, clips, applyPageOps, flushPending } = setup();
    expect(await board.paste(0)).toBeNull();
    expect(last()).toMatchObject({ kind: "info" });
    await clips.store(new Uint8Array([5]), 2, "b.pdf");
    expect(await board.paste(1)).toEqual([2, 3]);
    expect(flushPending).toHaveBeenCalled();
    expect(applyPageOps).toHaveBeenLastCalledWith(
      new Uint8Array([1]),
      [cur(0), cur(1), { source: { kind: "file", path: CLIP }, index: 0, rotate: 0 }, { source: { kind: "file", path: CLIP }, index: 1, rotate: 0 }, cur(2), cur(3)],
      "pw",
    );
    expect(await board.paste(-1)).toEqual([0, 1]);
    applyPageOps.mockRejectedValueOnce(new Error("protected"));
    expect(await board.paste(3)).toBeNull();
    expect(last()!.text).toContain("protected");
  });

  test("a failed flush of the organizer's changes stops the paste", async () => {
    const { board, clips, flushPending, applyPageOps } = setup();
    await clips.store(new Uint8Array([5]), 1, "");
    flushPending.mockResolvedValueOnce(false);
    applyPageOps.mockClear();
    expect(await board.paste(0)).toBeNull();
    expect(applyPageOps).not.toHaveBeenCalled();
  });
});
