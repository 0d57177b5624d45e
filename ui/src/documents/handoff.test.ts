import { afterEach, describe, expect, test, vi } from "vitest";
import { dialogStore } from "../dialogs/dialogStore";
import { translate } from "../i18n/i18n";
import type { OpenWindowResult, PlatformAdapter } from "../platform/types";
import { fakeViewer, fakeViewerWithPages } from "../testing/fakeViewer";
import { createDocumentActions } from "./actions";
import { createDocumentStore } from "./documentStore";
import { createDrain, moveOutcome } from "./handoff";

afterEach(() => {
  dialogStore.setState({ dialogs: [], toasts: [] });
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("the hand-off drain", () => {
  test("one drain at a time: a call while it runs does nothing, the running one takes what arrived", async () => {
    const queue = ["a", "b"];
    const gate = deferred<void>();
    const opened: string[] = [];
    const take = vi.fn(async () => queue.shift() ?? null);
    const drain = createDrain(take, async (entry: string) => {
      opened.push(entry);
      if (entry === "a") await gate.promise;
    });
    const first = drain();
    await vi.waitFor(() => expect(opened).toEqual(["a"]));
    queue.push("c");
    await drain();
    expect(take).toHaveBeenCalledTimes(1);
    gate.resolve();
    await first;
    expect(opened).toEqual(["a", "b", "c"]);
    // Once finished, the next call drains again.
    queue.push("d");
    await drain();
    expect(opened).toEqual(["a", "b", "c", "d"]);
  });

  test("a failure is logged and ends that drain only", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    let calls = 0;
    const drain = createDrain(async () => {
      calls++;
      if (calls === 1) throw new Error("gone");
      return calls === 2 ? "x" : null;
    }, async () => undefined);
    await drain();
    expect(error).toHaveBeenCalledTimes(1);
    await drain();
    expect(calls).toBe(3);
    error.mockRestore();
  });
});

test.each([
  { atCall: 3, now: 3, outcome: "moved" },
  { atCall: 3, now: 4, outcome: "keptChanged" },
  { atCall: 3, now: undefined, outcome: "moved" },
])("a move answered with generation $atCall → $now: $outcome", ({ atCall, now, outcome }) => {
  expect(moveOutcome(atCall, now)).toBe(outcome);
});

function setup(platformParts: Partial<PlatformAdapter>, viewer = fakeViewer()) {
  const platform = {
    kind: "desktop",
    supportsWindows: true,
    markOpened: async () => undefined,
    ...platformParts,
  } as unknown as PlatformAdapter;
  const documents = createDocumentStore();
  const actions = createDocumentActions(platform, documents, viewer, { settleMs: 0, retryMs: 0 });
  return { documents, actions };
}

const lastToast = () => dialogStore.getState().toasts.at(-1);

describe("moving a document to another window", () => {
  const record = { id: "d", name: "a.pdf", path: "/docs/a.pdf", snapshot: { stamp: 1 }, pageCount: 1, password: "pw", saving: false, suggestedDir: null };

  test("a dirty document travels as bytes with its description and leaves this window", async () => {
    const moveToWindow = vi.fn(async (): Promise<OpenWindowResult> => ({ label: "w-1", merged: false }));
    const { documents, actions } = setup({ moveToWindow });
    documents.add({ ...record, dirty: true });
    expect(await actions.moveToWindow("d", "side")).toBe(true);
    expect(moveToWindow).toHaveBeenCalledWith(
      { name: "a.pdf", path: "/docs/a.pdf", snapshot: { stamp: 1 }, password: "pw", suggestedDir: null, dirty: true },
      new Uint8Array([37, 80, 68, 70]),
      "side",
    );
    expect(documents.get("d")).toBeUndefined();
  });

  test("a clean saved document travels by path", async () => {
    const moveToWindow = vi.fn(async (): Promise<OpenWindowResult> => ({ label: "main", merged: true }));
    const { documents, actions } = setup({ moveToWindow });
    documents.add({ ...record, dirty: false });
    expect(await actions.moveToWindow("d", "cursor")).toBe(true);
    expect(moveToWindow.mock.calls[0]).toEqual([expect.objectContaining({ dirty: false }), null, "cursor"]);
  });

  test("an edit while the other window takes it keeps the document here", async () => {
    const { documents, actions } = setup({
      moveToWindow: async () => {
        documents.update("d", { dirty: true });
        return { label: "w-1", merged: false };
      },
    });
    documents.add({ ...record, dirty: true });
    expect(await actions.moveToWindow("d", "side")).toBe(false);
    expect(documents.get("d")?.processing).toBe(0);
    expect(lastToast()).toMatchObject({ kind: "info", text: translate("windows.move.keptChanged") });
  });

  test("a busy document does not move; a refused move leaves it here with the reason", async () => {
    const moveToWindow = vi.fn(async (): Promise<OpenWindowResult> => {
      throw new Error("eight windows");
    });
    const { documents, actions } = setup({ moveToWindow });
    documents.add({ ...record, dirty: true });
    const release = documents.guard("d");
    expect(await actions.moveToWindow("d", "side")).toBe(false);
    expect(lastToast()?.text).toBe(translate("windows.move.busy"));
    expect(moveToWindow).not.toHaveBeenCalled();
    release();
    expect(await actions.moveToWindow("d", "side")).toBe(false);
    expect(lastToast()).toMatchObject({ kind: "error", text: translate("windows.move.failed", { detail: "eight windows" }) });
    expect(documents.get("d")).toMatchObject({ processing: 0, dirty: true });
  });
});

describe("receiving a document", () => {
  const meta = { handoffId: "h1", name: "a.pdf", path: "/docs/a.pdf", snapshot: null, password: null, suggestedDir: "/docs", dirty: true };
  const bytes = new Uint8Array([1, 2, 3]);

  test.each([
    { name: "opened and confirmed", pageCount: 2, answer: true, kept: true, toast: null },
    { name: "opened, but the sender no longer waits", pageCount: 2, answer: false, kept: false, toast: "info" },
    { name: "opened, the confirmation failing counts as no answer", pageCount: 2, answer: "throw", kept: true, toast: null },
    { name: "not opened", pageCount: null, answer: true, kept: false, toast: "error" },
  ])("$name", async ({ pageCount, answer, kept, toast }) => {
    const finishHandoff = vi.fn(async () => {
      if (answer === "throw") throw new Error("gone");
      return answer as boolean;
    });
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { documents, actions } = setup({ finishHandoff }, fakeViewerWithPages(pageCount));
    await actions.openHandoff({ meta, bytes });
    expect(finishHandoff).toHaveBeenCalledWith("h1", pageCount !== null);
    expect(documents.docs().length).toBe(kept ? 1 : 0);
    if (kept) expect(documents.docs()[0]).toMatchObject({ name: "a.pdf", dirty: true, suggestedDir: "/docs", processing: 0 });
    if (toast) expect(lastToast()).toMatchObject({ kind: toast, text: translate("windows.move.keptInSource", { name: "a.pdf" }) });
    else expect(lastToast()).toBeUndefined();
    vi.restoreAllMocks();
  });

  test("a document edited while the confirmation was under way stays", async () => {
    const { documents, actions } = setup({
      finishHandoff: async () => {
        documents.update(documents.docs()[0].id, { dirty: true });
        return false;
      },
    });
    await actions.openHandoff({ meta, bytes });
    expect(documents.docs()).toHaveLength(1);
  });

  test("without bytes the file is read from its path; without an id nothing is confirmed", async () => {
    const openPath = vi.fn(async () => ({ name: "a.pdf", path: "/docs/a.pdf", bytes, snapshot: null }));
    const finishHandoff = vi.fn(async () => true);
    const { documents, actions } = setup({ openPath, finishHandoff });
    await actions.openHandoff({ meta: { name: "a.pdf", path: "/docs/a.pdf", dirty: false }, bytes: null });
    expect(openPath).toHaveBeenCalledWith("/docs/a.pdf");
    expect(finishHandoff).not.toHaveBeenCalled();
    expect(documents.docs()[0]).toMatchObject({ path: "/docs/a.pdf", dirty: false });
  });
});
