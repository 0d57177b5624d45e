import { afterEach, describe, expect, test, vi } from "vitest";
import { answerDialog, dialogStore } from "../dialogs/dialogStore";
import { translate } from "../i18n/i18n";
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

describe("leaving for an update", () => {
  function leaving(otherWindowCount: () => Promise<number>, dirty: boolean) {
    const platform = { kind: "desktop", otherWindowCount, markOpened: async () => undefined, save: async () => ok, pickSavePath: async () => null } as unknown as PlatformAdapter;
    const documents = createDocumentStore();
    documents.add({ id: "d", name: "a.pdf", path: "/docs/a.pdf", snapshot: null, dirty, pageCount: 1, password: null, saving: false, suggestedDir: null });
    documents.add({ id: "e", name: "b.pdf", path: "/docs/b.pdf", snapshot: null, dirty: false, pageCount: 1, password: null, saving: false, suggestedDir: null });
    return { documents, actions: createDocumentActions(platform, documents, fakeViewer(), { settleMs: 0, retryMs: 0 }) };
  }

  const stops: (() => void)[] = [];
  afterEach(() => stops.splice(0).forEach((stop) => stop()));

  // Records the dialogs shown (title, message, button labels) and answers each with `choice`.
  function answerAll(choice: string): string[][] {
    const seen: string[][] = [];
    const stop = dialogStore.subscribe((state) => {
      const first = state.dialogs[0];
      if (!first || seen.some((d) => d[0] === String(first.id))) return;
      seen.push([String(first.id), first.title, first.message, ...first.buttons.map((b) => b.label)]);
      queueMicrotask(() => answerDialog(first.id, choice));
    });
    stops.push(stop);
    return seen;
  }

  test("other windows open: the user is told to close them, with one button, and nothing here is closed", async () => {
    const seen = answerAll("ok");
    const { actions, documents } = leaving(async () => 2, true);
    expect(await actions.confirmLeave()).toBe(false);
    expect(seen.map((d) => d.slice(1))).toEqual([[translate("windows.update.closeOthersTitle"), translate("windows.update.closeOthers", { others: 2 }), translate("windows.ok")]]);
    expect(seen[0][2]).toContain("2");
    expect(documents.docs().map((d) => d.id)).toEqual(["d", "e"]);
  });

  test.each([
    { what: "no other window, the unsaved document discarded", count: async () => 0, dirty: true, choice: "discard", left: true, docs: ["e"], asked: 1 },
    { what: "no other window, its close cancelled", count: async () => 0, dirty: true, choice: "cancel", left: false, docs: ["d", "e"], asked: 1 },
    { what: "no other window and nothing unsaved", count: async () => 0, dirty: false, choice: "cancel", left: true, docs: ["d", "e"], asked: 0 },
    {
      what: "the count failing counts as no other window",
      count: async (): Promise<number> => {
        throw new NativeError("general", "gone");
      },
      dirty: true,
      choice: "discard",
      left: true,
      docs: ["e"],
      asked: 1,
    },
  ])("$what", async ({ count, dirty, choice, left, docs, asked }) => {
    const seen = answerAll(choice);
    const { actions, documents } = leaving(count, dirty);
    expect(await actions.confirmLeave()).toBe(left);
    expect(documents.docs().map((d) => d.id)).toEqual(docs);
    expect(seen).toHaveLength(asked);
    if (asked) expect(seen[0][1]).toBe(translate("support.documents.saveChanges"));
  });
});

describe("export", () => {
  // The settle wait is long here and the clock is fake, so an export that waits stays unresolved until
  // the clock is moved on.
  test.each([
    { editing: false, waits: false },
    { editing: true, waits: true },
  ])("an edit still open ($editing) makes the export wait before the commit: $waits", async ({ editing, waits }) => {
    vi.useFakeTimers();
    try {
      const steps: string[] = [];
      const viewer = fakeViewer({
        endEditing: () => (steps.push("end"), editing),
        commitAnnotations: async () => void steps.push("commit"),
        exportCopy: async () => (steps.push("export"), new Uint8Array([1, 2])),
      });
      const documents = createDocumentStore();
      documents.add({ id: "d", name: "a.pdf", path: "/a.pdf", snapshot: null, dirty: true, pageCount: 3, password: null, saving: false, suggestedDir: null });
      const actions = createDocumentActions({ kind: "desktop" } as unknown as PlatformAdapter, documents, viewer, { settleMs: 60_000, retryMs: 0 });
      let done = false;
      const exported = actions.exportBytes("d").then((value) => ((done = true), value));
      await vi.advanceTimersByTimeAsync(0);
      expect(done).toBe(!waits);
      expect(steps).toEqual(waits ? ["end"] : ["end", "commit", "export"]);
      await vi.advanceTimersByTimeAsync(60_000);
      expect(await exported).toMatchObject({ bytes: new Uint8Array([1, 2]), pageCount: 3 });
      expect(steps).toEqual(["end", "commit", "export"]);
    } finally {
      vi.useRealTimers();
    }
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

describe("content replaced during a save", () => {
  test("a reload that lands while a save runs leaves the document dirty: the file holds the saved bytes, not the view", async () => {
    const { actions, documents } = setup(async () => {
      await actions.reloadWith("d", new Uint8Array([1]), { dirty: false });
      return ok;
    });
    expect(await actions.save("d")).toBe(true);
    expect(documents.get("d")).toMatchObject({ dirty: true, snapshot: ok.snapshot, renderRevision: 1 });
  });
});

describe("opening DocuWorks files", () => {
  function convertSetup(docuworksConvert: PlatformAdapter["docuworksConvert"]) {
    const platform = { kind: "desktop", docuworksConvert, markOpened: async () => undefined } as unknown as PlatformAdapter;
    const documents = createDocumentStore();
    const actions = createDocumentActions(platform, documents, fakeViewer(), { settleMs: 0, retryMs: 0 });
    return { documents, actions };
  }

  test("the converted PDF opens unsaved beside the source, with one toast of its report", async () => {
    const report = {
      pages: 3,
      annotationsConverted: 2,
      annotationsSkipped: 1,
      warnings: ["plain warning", "keyed warning"],
      warningMessages: [null, { messageKey: "native.docuworks.warning.textLost", messageParams: { pages: "1, 3" } }],
      hadText: true,
    };
    let during: string[] = [];
    const { actions, documents } = convertSetup(async () => {
      during = dialogStore.getState().toasts.map((t) => t.text);
      return { bytes: new Uint8Array([37, 80, 68, 70]), report };
    });
    await actions.openPaths(["/docs/見積 書.XDW"]);
    expect(during).toEqual(["見積 書.pdf に変換しています…"]);
    expect(documents.docs()).toHaveLength(1);
    expect(documents.docs()[0]).toMatchObject({ name: "見積 書.pdf", path: null, dirty: true, suggestedDir: "/docs" });
    const toasts = dialogStore.getState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts.at(-1)!.kind).toBe("info");
    expect(toasts.at(-1)!.text.split("\n")).toEqual([
      "DocuWorks 文書を PDF に変換しました（3 ページ、注釈 2 件）",
      "変換できなかった注釈が 1 件あります",
      "元の文書の文字はページの画像になり、検索や選択はできません",
      "plain warning",
      "文字のあるページ（1, 3）は画像になり、文字情報がなくなります。検索するには OCR をかけてください",
      "まだ保存されていません。PDF として保存してください",
    ]);
  });

  test("a clean conversion is a success toast; a failure says why", async () => {
    const report = { pages: 1, annotationsConverted: 0, annotationsSkipped: 0, warnings: [], warningMessages: [], hadText: false };
    const { actions } = convertSetup(async () => ({ bytes: new Uint8Array([37, 80, 68, 70]), report }));
    await actions.openPaths(["/docs/a.xbd"]);
    expect(dialogStore.getState().toasts.at(-1)!.kind).toBe("success");

    const failing = convertSetup(async () => {
      throw new NativeError("general", "not installed", "native.docuworks.notInstalled");
    });
    await failing.actions.openPaths(["/docs/b.xdw"]);
    expect(failing.documents.docs()).toHaveLength(0);
    const toast = dialogStore.getState().toasts.at(-1)!;
    expect(toast.kind).toBe("error");
    expect(toast.text).toContain("変換できませんでした: ");
  });
});

describe("opening a file from its path", () => {
  function pathSetup(openPath: PlatformAdapter["openPath"]) {
    const platform = { kind: "desktop", openPath, markOpened: async () => undefined } as unknown as PlatformAdapter;
    const documents = createDocumentStore();
    const open = vi.fn(async () => ({ kind: "loaded" as const, pageCount: 3 }));
    const actions = createDocumentActions(platform, documents, fakeViewer({ open }), { settleMs: 0, retryMs: 0 });
    return { documents, actions, open };
  }

  test("the tab comes before the bytes, shows the early page, then takes the file's name and snapshot", async () => {
    let arrive: (file: Awaited<ReturnType<PlatformAdapter["openPath"]>>) => void = () => undefined;
    const { actions, documents, open } = pathSetup(() => new Promise((resolve) => (arrive = resolve)));
    const opening = actions.openPaths(["/docs/big.pdf"]);
    await Promise.resolve();
    expect(documents.docs()).toHaveLength(1);
    expect(documents.docs()[0]).toMatchObject({ name: "big.pdf", path: "/docs/big.pdf", snapshot: null, earlyPage: true, pageCount: null });
    expect(documents.view()).toEqual({ kind: "doc", id: documents.docs()[0].id });
    const bytes = new Uint8Array([37, 80, 68, 70]);
    arrive({ name: "Big.pdf", path: "/docs/big.pdf", bytes, snapshot: { stamp: { size: 4, modifiedMs: 1 } } as never });
    await opening;
    expect(documents.docs()).toHaveLength(1);
    expect(documents.docs()[0]).toMatchObject({ name: "Big.pdf", snapshot: { stamp: { size: 4, modifiedMs: 1 } }, pageCount: 3 });
    expect(open).toHaveBeenCalledWith(documents.docs()[0].id, "Big.pdf", bytes, null);

    // The same path again shows the tab it has.
    await actions.openPaths(["/docs/big.pdf"]);
    expect(documents.docs()).toHaveLength(1);
  });

  test("a tab closed while its file is read is not opened when the bytes arrive", async () => {
    let arrive: (file: Awaited<ReturnType<PlatformAdapter["openPath"]>>) => void = () => undefined;
    const { actions, documents, open } = pathSetup(() => new Promise((resolve) => (arrive = resolve)));
    const opening = actions.openPaths(["/docs/big.pdf"]);
    await Promise.resolve();
    expect(await actions.close(documents.docs()[0].id)).toBe(true);
    arrive({ name: "big.pdf", path: "/docs/big.pdf", bytes: new Uint8Array([37, 80, 68, 70]), snapshot: null });
    await opening;
    expect(documents.docs()).toHaveLength(0);
    expect(open).not.toHaveBeenCalled();
  });

  test("a failed read takes the tab away and says why", async () => {
    const { actions, documents, open } = pathSetup(async () => {
      throw new NativeError("io", "unreadable");
    });
    await actions.openPaths(["/docs/gone.pdf"]);
    expect(documents.docs()).toHaveLength(0);
    expect(open).not.toHaveBeenCalled();
    expect(dialogStore.getState().toasts.at(-1)).toMatchObject({ kind: "error" });
    expect(dialogStore.getState().toasts.at(-1)!.text).toContain("unreadable");
  });
});
