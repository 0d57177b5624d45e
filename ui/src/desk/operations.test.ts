import { afterEach, describe, expect, test, vi } from "vitest";
import { answerDialog, dialogStore } from "../dialogs/dialogStore";
import { setTranslationLocale } from "../i18n/i18n";
import { NativeError } from "../platform/errors";
import type { PlatformAdapter } from "../platform/types";
import { createDeskOperations } from "./operations";
import type { Entry } from "./rules";

const entry = (name: string, kind: Entry["kind"]): Entry => ({ name, path: `/docs/${name}`, kind, size: 1, modifiedMs: 1, cloudOnly: false, hidden: false });

function setup(overrides: Partial<PlatformAdapter>) {
  const busy: number[] = [];
  const ops = createDeskOperations(overrides as PlatformAdapter, { busy: (d) => busy.push(d) });
  return { ops, busy };
}

// Answers the dialog the operation shows next.
async function answer(choice: string | null, input?: string) {
  await vi.waitFor(() => expect(dialogStore.getState().dialogs.length).toBe(1));
  const dialog = dialogStore.getState().dialogs[0];
  answerDialog(dialog.id, choice, input ?? dialog.input?.initial ?? "");
  return dialog;
}

const toasts = () => dialogStore.getState().toasts.map((t) => [t.kind, t.text]);

afterEach(() => {
  dialogStore.setState({ dialogs: [], toasts: [] });
  setTranslationLocale("ja");
});

describe("desk operations", () => {
  test("a PDF renamed without its ending gets .pdf; a failure shows the translated error with the action", async () => {
    setTranslationLocale("en");
    const deskRename = vi.fn(async (_: string, name: string) => `/docs/${name}`);
    const { ops, busy } = setup({ deskRename });
    const done = ops.rename(entry("a.pdf", "pdf"));
    const dialog = await answer("ok", "summary");
    expect(dialog.title).toBe("Rename");
    expect(await done).toBe("/docs/summary.pdf");
    expect(deskRename).toHaveBeenCalledWith("/docs/a.pdf", "summary.pdf");
    expect(busy).toEqual([1, -1]);

    deskRename.mockRejectedValueOnce(new NativeError("general", "同じ名前のファイルがあります: b.pdf", "native.desk.nameExists", { name: "b.pdf" }));
    const failed = ops.rename(entry("a.pdf", "pdf"));
    await answer("ok", "b");
    expect(await failed).toBeNull();
    expect(toasts()).toEqual([["error", "Rename failed: An item with that name already exists"]]);
  });

  test("cancelled or unchanged dialogs call nothing", async () => {
    const deskRename = vi.fn();
    const deskCreateFolder = vi.fn();
    const { ops } = setup({ deskRename, deskCreateFolder });
    const a = ops.rename(entry("a.pdf", "pdf"));
    await answer(null);
    const b = ops.rename(entry("a.pdf", "pdf"));
    await answer("ok", "a.pdf");
    const c = ops.createFolder("/docs");
    await answer("ok", "   ");
    expect([await a, await b, await c]).toEqual([null, null, null]);
    expect(deskRename).not.toHaveBeenCalled();
    expect(deskCreateFolder).not.toHaveBeenCalled();
  });

  test("trash shows the first five names and sends every path", async () => {
    setTranslationLocale("en");
    const deskTrash = vi.fn(async () => undefined);
    const { ops } = setup({ deskTrash });
    const list = ["1", "2", "3", "4", "5", "6"].map((n) => entry(`${n}.pdf`, "pdf"));
    const done = ops.trash(list);
    const dialog = await answer("ok");
    expect(dialog.message.split("\n").slice(1)).toEqual(["1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf"]);
    expect(await done).toBe(true);
    expect(deskTrash).toHaveBeenCalledWith(list.map((e) => e.path));
  });

  test("merge needs two PDFs, joins the target with / and reports the page count", async () => {
    setTranslationLocale("en");
    const deskMerge = vi.fn(async () => ({ snapshot: { path: "/data/a\\b/x (2).pdf", name: "x (2).pdf" }, pageCount: 5 }));
    const { ops } = setup({ deskMerge });
    expect(await ops.merge("/data/a\\b", [entry("x.pdf", "pdf"), entry("p.png", "image")])).toBeNull();
    expect(toasts()).toEqual([["info", "Select two or more PDFs to merge"]]);
    const done = ops.merge("/data/a\\b", [entry("x.pdf", "pdf"), entry("y.pdf", "pdf"), entry("z.pdf", "pdf")]);
    const dialog = await answer("ok", "x");
    expect(dialog.input?.initial).toBe("x_and_2_more.pdf");
    expect(await done).toBe("/data/a\\b/x (2).pdf");
    expect(deskMerge).toHaveBeenCalledWith(["/docs/x.pdf", "/docs/y.pdf", "/docs/z.pdf"], "/data/a\\b/x.pdf");
    expect(toasts()[1]).toEqual(["success", "Created x (2).pdf (5 pages)"]);
  });

  test("import reports sources that stayed; move leaves the folder itself out", async () => {
    setTranslationLocale("en");
    const deskImport = vi.fn(async (paths: string[]) => paths.map((p, i) => ({ path: `/docs/${p.split("/").pop()}`, removed: i > 0 })));
    const deskMove = vi.fn(async (paths: string[]) => paths);
    const { ops } = setup({ deskImport, deskMove });
    expect(await ops.importInto(["/scan/a.pdf", "/scan/b.pdf"], "/docs")).toEqual(["/docs/a.pdf", "/docs/b.pdf"]);
    expect(toasts()).toEqual([["info", "Imported 2 into docs\n1 also stayed in the scan folder (it could not be removed there)"]]);
    await ops.move(["/docs/Archive", "/docs/x.pdf"], "/docs/Archive");
    expect(deskMove).toHaveBeenCalledWith(["/docs/x.pdf"], "/docs/Archive");
    expect(toasts()[1]).toEqual(["success", "Moved 1 item to Archive"]);
  });
});
