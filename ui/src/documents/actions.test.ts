import { afterEach, describe, expect, test, vi } from "vitest";
import { answerDialog, dialogStore } from "../dialogs/dialogStore";
import { NativeError } from "../platform/errors";
import type { PlatformAdapter, SaveResult } from "../platform/types";
import { fakeViewer } from "../testing/fakeViewer";
import { createDocumentActions } from "./actions";
import { createDocumentStore } from "./documentStore";

const ok: SaveResult = { snapshot: { name: "a.pdf", stamp: { size: 4, modifiedMs: 2 } }, pageCount: 1, backupVersionId: "v1", warnings: [], annotationsFixed: 0 };

function setup(save: PlatformAdapter["save"]) {
  const platform = { kind: "desktop", save, markOpened: async () => undefined, pickSavePath: async () => null } as unknown as PlatformAdapter;
  const documents = createDocumentStore();
  documents.add({ id: "d", name: "a.pdf", path: "/docs/a.pdf", snapshot: { stamp: { size: 1, modifiedMs: 1 } }, dirty: true, pageCount: 1, password: null, saving: false, suggestedDir: null });
  const actions = createDocumentActions(platform, documents, fakeViewer(), { settleMs: 0, retryMs: 0 });
  return { documents, actions };
}

// Answers the next dialog with `choice` as soon as it is shown.
function answerNext(choice: string): void {
  const stop = dialogStore.subscribe((state) => {
    const first = state.dialogs[0];
    if (!first) return;
    stop();
    queueMicrotask(() => answerDialog(first.id, choice));
  });
}

afterEach(() => {
  dialogStore.setState({ dialogs: [], toasts: [] });
});

describe("saving", () => {
  test("two quick saves send one write; the stamp of the open file is expected", async () => {
    const save = vi.fn(async () => ok);
    const { actions, documents } = setup(save);
    const [a, b] = [actions.save("d"), actions.save("d")];
    expect(await a).toBe(true);
    expect(await b).toBe(true);
    expect(save).toHaveBeenCalledTimes(1);
    expect((save.mock.calls[0] as unknown[])[1]).toMatchObject({ targetPath: "/docs/a.pdf", expectedStamp: { size: 1, modifiedMs: 1 }, force: false, reason: "before_save" });
    expect(documents.get("d")).toMatchObject({ dirty: false, saving: false, snapshot: ok.snapshot });
  });

  test("an edit during the save keeps the tab dirty and the toast says so", async () => {
    const { actions, documents } = setup(async () => {
      documents.update("d", { dirty: true });
      return ok;
    });
    expect(await actions.save("d")).toBe(true);
    expect(documents.get("d")?.dirty).toBe(true);
    const toast = dialogStore.getState().toasts.at(-1)!;
    expect(toast.kind).toBe("success");
    expect(toast.text.split("\n")).toHaveLength(3);
  });

  test("overwrite retries once with force; a second conflict is a plain failure", async () => {
    const save = vi.fn(async () => {
      throw new NativeError("conflict", "changed on disk");
    });
    const { actions, documents } = setup(save);
    answerNext("overwrite");
    expect(await actions.save("d")).toBe(false);
    expect(save).toHaveBeenCalledTimes(2);
    expect(((save.mock.calls as unknown[][])[1][1] as { force: boolean }).force).toBe(true);
    expect(dialogStore.getState().toasts.at(-1)).toMatchObject({ kind: "error" });
    expect(documents.get("d")).toMatchObject({ dirty: true, saving: false });
  });

  test.each([
    ["read_only", /\n/],
    ["validation", /\n/],
    ["io", /^[^\n]*$/],
  ])("a %s failure keeps the document dirty with its note", async (code, shape) => {
    const { actions, documents } = setup(async () => {
      throw new NativeError(code, "nope");
    });
    expect(await actions.save("d")).toBe(false);
    expect(dialogStore.getState().toasts.at(-1)?.text).toMatch(shape);
    expect(documents.get("d")?.dirty).toBe(true);
  });
});

describe("closing", () => {
  test.each([
    { choice: "cancel", closed: false, saves: 0 },
    { choice: "discard", closed: true, saves: 0 },
    { choice: "save", closed: true, saves: 1 },
  ])("a dirty tab answered $choice", async ({ choice, closed, saves }) => {
    const save = vi.fn(async () => ok);
    const { actions, documents } = setup(save);
    answerNext(choice);
    expect(await actions.close("d")).toBe(closed);
    expect(documents.get("d") === undefined).toBe(closed);
    expect(save).toHaveBeenCalledTimes(saves);
  });
});

describe("reloading", () => {
  test("reloadWith reopens the same id with the stored password, raises the revision and releases the guard", async () => {
    const opened: Array<[string, string | null]> = [];
    const viewer = { ...fakeViewer(), open: async (id: string, _n: string, _b: Uint8Array, password: string | null) => {
      opened.push([id, password]);
      return { kind: "loaded" as const, pageCount: 7 };
    } };
    const platform = { kind: "desktop" } as unknown as PlatformAdapter;
    const documents = createDocumentStore();
    documents.add({ id: "d", name: "a.pdf", path: "/a.pdf", snapshot: null, dirty: false, pageCount: 1, password: "pw", saving: false, suggestedDir: null });
    const actions = createDocumentActions(platform, documents, viewer, { settleMs: 0, retryMs: 0 });
    await actions.reloadWith("d", new Uint8Array([1]), { dirty: true });
    expect(opened).toEqual([["d", "pw"]]);
    expect(documents.get("d")).toMatchObject({ pageCount: 7, renderRevision: 1, replacing: false, processing: 0, dirty: true });
  });
});
