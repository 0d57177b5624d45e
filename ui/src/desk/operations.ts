// The desk's file operations with their dialogs and toasts. Each runs under the busy indicator; a
// failure ends in one error toast naming the action. The caller lists the folder again afterwards.
import { showDialog, showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import { joinPath, lastComponent } from "./paths";
import { mergeFileName, proposedMergeParams, renameTarget, type Entry } from "./rules";

export const TRASH_NAMES_SHOWN = 5;

export interface DeskOperationHooks {
  // Called with +1 when an operation starts and -1 when it ends.
  busy(delta: 1 | -1): void;
}

export function createDeskOperations(platform: PlatformAdapter, hooks: DeskOperationHooks) {
  // Runs one operation; a failure shows "viewer.operationError" with the action's name and answers null.
  async function run<T>(action: string, work: () => Promise<T>): Promise<T | null> {
    hooks.busy(1);
    try {
      return await work();
    } catch (failure) {
      showToast(translate("viewer.operationError", { action: translate(action), error: errorDetail(failure) }), "error");
      return null;
    } finally {
      hooks.busy(-1);
    }
  }

  const cancelButton = () => ({ label: translate("viewer.cancel"), value: null });

  // Answers the renamed item's new path, or null when nothing was renamed.
  async function rename(entry: Entry): Promise<string | null> {
    const answer = await showDialog({
      title: translate("viewer.rename"),
      message: entry.name,
      input: { label: translate("viewer.newName"), initial: entry.name },
      buttons: [cancelButton(), { label: translate("viewer.change"), value: "ok", primary: true }],
    });
    if (answer.choice !== "ok") return null;
    const name = renameTarget(entry, answer.input);
    if (name === null) return null;
    return run("viewer.rename", () => platform.deskRename(entry.path, name));
  }

  async function createFolder(folder: string): Promise<string | null> {
    const answer = await showDialog({
      title: translate("viewer.newFolder"),
      message: folder,
      input: { label: translate("viewer.folderName"), initial: translate("updates.newFolder") },
      buttons: [cancelButton(), { label: translate("viewer.create"), value: "ok", primary: true }],
    });
    const name = answer.input.trim();
    if (answer.choice !== "ok" || !name) return null;
    return run("viewer.createFolder", () => platform.deskCreateFolder(folder, name));
  }

  // Answers whether the items went to the trash.
  async function trash(entries: readonly Entry[]): Promise<boolean> {
    if (entries.length === 0) return false;
    const names = entries.slice(0, TRASH_NAMES_SHOWN).map((e) => e.name).join("\n");
    const answer = await showDialog({
      title: translate("viewer.trashConfirm"),
      message: translate("viewer.trashWarning", { count: entries.length, names }),
      buttons: [cancelButton(), { label: translate("viewer.moveToTrash"), value: "ok", primary: true, danger: true }],
    });
    if (answer.choice !== "ok") return false;
    const done = await run("viewer.trashOperation", async () => {
      await platform.deskTrash(entries.map((e) => e.path));
      return true;
    });
    return done === true;
  }

  // Merges the PDFs among `selected` (in the displayed order) into a new file of `folder`; answers
  // the new file's path.
  async function merge(folder: string, selected: readonly Entry[]): Promise<string | null> {
    const pdfs = selected.filter((e) => e.kind === "pdf");
    if (pdfs.length < 2) {
      showToast(translate("viewer.selectMergePdfs"), "info");
      return null;
    }
    const answer = await showDialog({
      title: translate("viewer.mergePdf"),
      message: translate("viewer.mergeWarning", { names: pdfs.map((e) => e.name).join(" / ") }),
      input: { label: translate("viewer.newFileName"), initial: translate("updates.combinedFile", proposedMergeParams(pdfs)) },
      buttons: [cancelButton(), { label: translate("viewer.merge"), value: "ok", primary: true }],
    });
    const name = mergeFileName(answer.input);
    if (answer.choice !== "ok" || name === null) return null;
    const result = await run("viewer.mergeOperation", () => platform.deskMerge(pdfs.map((e) => e.path), joinPath(folder, name)));
    if (!result) return null;
    const snapshot = (result.snapshot ?? {}) as Record<string, unknown>;
    const path = typeof snapshot.path === "string" ? snapshot.path : joinPath(folder, name);
    const shownName = typeof snapshot.name === "string" ? snapshot.name : lastComponent(path);
    showToast(translate("viewer.merged", { name: shownName, count: typeof result.pageCount === "number" ? result.pageCount : 0 }), "success");
    return path;
  }

  // Moves dragged items into a folder (the folder itself is left out); answers the new paths.
  async function move(paths: readonly string[], folder: string): Promise<string[] | null> {
    const moving = paths.filter((p) => p !== folder);
    if (moving.length === 0) return null;
    const moved = await run("viewer.move", () => platform.deskMove(moving, folder));
    if (!moved) return null;
    showToast(translate("viewer.moved", { count: moving.length, name: lastComponent(folder) }), "success");
    return moved;
  }

  // Imports files into a folder; answers the imported files' new paths.
  async function importInto(paths: readonly string[], folder: string): Promise<string[] | null> {
    if (paths.length === 0) return null;
    const results = await run("updates.import", () => platform.deskImport([...paths], folder));
    if (!results) return null;
    const list = Array.isArray(results) ? results : [];
    const kept = list.filter((r) => r.removed === false).length;
    const lines = [translate("updates.imported", { count: list.length, folder: lastComponent(folder) })];
    if (kept > 0) lines.push(translate("updates.scanKept", { count: kept }));
    showToast(lines.join("\n"), kept > 0 ? "info" : "success");
    return list.map((r) => String(r.path ?? "")).filter(Boolean);
  }

  return { rename, createFolder, trash, merge, move, importInto, run };
}

export type DeskOperations = ReturnType<typeof createDeskOperations>;
