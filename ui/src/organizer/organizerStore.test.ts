import { beforeEach, describe, expect, test, vi } from "vitest";
import { dialogStore } from "../dialogs/dialogStore";
import { createDocumentStore } from "../documents/documentStore";
import { replaceContent } from "../documents/replaceContent";
import { createPendingPageChanges } from "../documents/pendingPageChanges";
import { createOrganizerStore, type OrganizerDeps } from "./organizerStore";
import { createPageClipStore } from "./pageClip";

const CLIP = "/jobs/page-clip-0f8fad5b-d9cb-469f-a165-70867728950e.pdf";

function setup(overrides: Partial<OrganizerDeps> = {}, dirty = false) {
  const documents = createDocumentStore();
  documents.add({ id: "d", name: "book.pdf", path: "/docs/book.pdf", snapshot: null, dirty, pageCount: 3, password: null, saving: false, suggestedDir: null });
  const pending = createPendingPageChanges();
  const platform = {
    kind: "desktop" as const,
    applyPageOps: vi.fn(async () => new Uint8Array([1])),
    pickPdfPaths: vi.fn(async () => [] as string[]),
    imagesToPdfFile: vi.fn(async () => ({ path: "", report: null })),
    pdfInfo: vi.fn(async () => ({ pageCount: 1, name: "x.pdf" })),
    pickSavePath: vi.fn(async () => null as string | null),
    save: vi.fn(async () => ({})),
    revealInExplorer: vi.fn(async () => undefined),
    fileSnapshot: vi.fn(async () => Promise.reject(new Error("missing"))),
  };
  const reloadWith = vi.fn(async (_id: string, _bytes: Uint8Array, _patch: unknown) => undefined);
  const storage = new Map<string, string>();
  const clips = createPageClipStore({ getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v) }, async () => CLIP);
  const org = createOrganizerStore({
    documentId: "d",
    platform,
    documents,
    exportBytes: async () => new Uint8Array([9]),
    replaceContent: (id, work, key) =>
      replaceContent({ documents, exportBytes: async (id) => ({ bytes: new Uint8Array([9]), editGeneration: documents.get(id)!.editGeneration, pageCount: 3 }), reloadWith }, id, work, key),
    openPaths: async () => undefined,
    pending,
    clips,
    overlayRequests: new Set(),
    ...overrides,
  });
  org.load([0, 1, 2].map(() => ({ width: 200, height: 300, rotation: 0 })));
  const keys = () => org.store.getState().working.map((i) => i.key);
  return { documents, pending, platform, reloadWith, org, keys, clips };
}

const toasts = () => dialogStore.getState().toasts.map((t) => t.kind);

beforeEach(() => dialogStore.setState({ dialogs: [], toasts: [] }));

describe("pending changes and the dirty flag", () => {
  test("pending marks the document dirty and registers the applier; undo gives both back", () => {
    const { documents, pending, org, keys } = setup();
    org.click(keys()[0], { ctrl: false, shift: false });
    org.rotate(90);
    expect(pending.has("d")).toBe(true);
    expect(documents.get("d")!.dirty).toBe(true);
    org.undo();
    expect(pending.has("d")).toBe(false);
    expect(documents.get("d")!.dirty).toBe(false);
  });

  test("another edit made meanwhile keeps the document dirty", () => {
    const { documents, org, keys } = setup();
    org.click(keys()[0], { ctrl: false, shift: false });
    org.remove();
    documents.update("d", { dirty: true });
    org.undo();
    expect(documents.get("d")!.dirty).toBe(true);
  });

  test("a document dirty before stays dirty", () => {
    const { documents, org, keys } = setup({}, true);
    org.click(keys()[2], { ctrl: false, shift: false });
    org.rotate(-90);
    org.rotate(90);
    expect(documents.get("d")!.dirty).toBe(true);
  });

  test("applying sends the working list and reloads dirty; a failure keeps the list and answers false", async () => {
    const { pending, platform, reloadWith, org, keys } = setup();
    org.click(keys()[1], { ctrl: false, shift: false });
    org.rotate(90);
    org.insertBlank();
    expect(await pending.flush("d")).toBe(true);
    expect(platform.applyPageOps).toHaveBeenCalledWith(
      new Uint8Array([9]),
      [
        { source: { kind: "current" }, index: 0, rotate: 0 },
        { source: { kind: "current" }, index: 1, rotate: 90 },
        { source: { kind: "blank", width: 200, height: 300 }, index: 0, rotate: 0 },
        { source: { kind: "current" }, index: 2, rotate: 0 },
      ],
      null,
    );
    expect(reloadWith).toHaveBeenCalledWith("d", new Uint8Array([1]), { dirty: true });
    platform.applyPageOps.mockRejectedValueOnce(new Error("gone"));
    const before = org.store.getState().working;
    expect(await pending.flush("d")).toBe(false);
    expect(org.store.getState().working).toBe(before);
    expect(org.store.getState().busy).toBeNull();
    expect(toasts()).toContain("error");
  });
});

describe("operations", () => {
  test("nothing selected: rotate, delete, copy and extract ask for a selection", async () => {
    const { org } = setup();
    org.rotate(90);
    org.remove();
    await org.copy(false);
    await org.extract();
    expect(toasts()).toEqual(["info", "info", "info", "info"]);
  });

  test("copy stores the selected items as they stand; paste inserts the clip after the selection", async () => {
    const { org, keys, platform, clips } = setup();
    org.click(keys()[2], { ctrl: false, shift: false });
    org.rotate(90);
    expect(await org.copy(false)).toBe(true);
    expect(platform.applyPageOps).toHaveBeenLastCalledWith(new Uint8Array([9]), [{ source: { kind: "current" }, index: 2, rotate: 90 }], null);
    expect(clips.current()).toMatchObject({ path: CLIP, count: 1, from: "book.pdf" });
    org.click(keys()[0], { ctrl: false, shift: false });
    org.paste();
    const working = org.store.getState().working;
    expect(working.map((i) => i.spec.source.kind)).toEqual(["current", "file", "current", "current"]);
    expect(working[1].label).toMatch(/ 1 · book\.pdf$/);
  });

  test("cut of every item is refused; cut of one removes it", async () => {
    const { org } = setup();
    org.selectAll();
    expect(await org.copy(true)).toBe(false);
    org.click(org.store.getState().working[0].key, { ctrl: false, shift: false });
    expect(await org.copy(true)).toBe(true);
    expect(org.store.getState().working).toHaveLength(2);
  });
});
