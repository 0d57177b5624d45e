// The window's document operations: open from paths, pickers and drops; export, save, save as with
// the conflict question; close a tab or the window with unsaved changes.
import { dismissToast, showDialog, showToast } from "../dialogs/dialogStore";
import { translate } from "../i18n/i18n";
import { translateNativeMessage } from "../i18n/native";
import { NativeError } from "../platform/errors";
import { extensionOf, IMAGE_EXTENSIONS } from "../platform/files";
import type { DropSource, FileSnapshot, OpenedFile, PlatformAdapter, SaveResult } from "../platform/types";
import type { ViewerBridge } from "../viewer/bridge";
import { isBusy, type DocumentRecord, type DocumentStore } from "./documentStore";
import { moveOutcome, readHandoffMeta } from "./handoff";
import { combinedName, convertedToast, convertingText, sortImagePaths } from "./images";
import { pendingPageChanges } from "./pendingPageChanges";
import { replaceContent as replaceContentWith, type ExportedBytes, type ReplaceContent } from "./replaceContent";
import { SaveLocks } from "./saveLock";
import { measureRuntime } from "../measure/runtime";

export const COMMIT_SETTLE_MS = 480;
export const COMMIT_RETRY_MS = 50;
export const COMMIT_RETRIES = 60;

export interface OpenOptions {
  dirty?: boolean;
  password?: string | null;
  suggestedDir?: string | null;
}

export interface OpenResult {
  id: string;
  created: boolean;
  opened: boolean;
}


// The text shown for a failure: a NativeError's message, else the message of the object's reason,
// else the error's message, else its text.
export function errorDetail(failure: unknown): string {
  if (failure instanceof NativeError) return failure.message;
  const reason = (failure as { reason?: { message?: unknown } } | null)?.reason;
  if (reason && typeof reason.message === "string") return reason.message;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

function folderOf(path: string | null): string | null {
  if (!path) return null;
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? "/" : null;
}

function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(cut + 1);
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function newId(): string {
  return `doc-${crypto.randomUUID()}`;
}

// The conversion's summary as the back end answers it; anything of another shape reads as nothing.
export interface XdwSummary {
  pages: number;
  annotationsConverted: number;
  annotationsSkipped: number;
  warnings: string[];
  warningMessages: unknown[];
  hadText: boolean;
}

export function readXdwReport(report: unknown): XdwSummary {
  const r = report && typeof report === "object" ? (report as Record<string, unknown>) : {};
  const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : 0);
  return {
    pages: count(r.pages),
    annotationsConverted: count(r.annotationsConverted),
    annotationsSkipped: count(r.annotationsSkipped),
    warnings: Array.isArray(r.warnings) ? r.warnings.filter((w): w is string => typeof w === "string") : [],
    warningMessages: Array.isArray(r.warningMessages) ? r.warningMessages : [],
    hadText: r.hadText === true,
  };
}

export function createDocumentActions(platform: PlatformAdapter, documents: DocumentStore, viewer: ViewerBridge, timing = { settleMs: COMMIT_SETTLE_MS, retryMs: COMMIT_RETRY_MS }) {
  const locks = new SaveLocks();

  // `into`: the tab already made for the file (see openFromPath), which takes its name and snapshot.
  async function openFile(file: OpenedFile, options: OpenOptions = {}, into: string | null = null): Promise<OpenResult | null> {
    const dirty = options.dirty ?? false;
    // Paths are compared exactly: letter case tells files apart on this system.
    const existing = file.path !== null && into === null ? documents.docs().find((d) => d.path === file.path) : undefined;
    if (existing && !dirty) {
      documents.show({ kind: "doc", id: existing.id });
      return { id: existing.id, created: false, opened: true };
    }
    if (file.snapshot && (file.snapshot as { cloudOnly?: unknown }).cloudOnly === true) {
      showToast(translate("support.documents.cloudFetched", { name: file.name }), "info");
    }
    const id = into ?? newId();
    const password = options.password ?? null;
    if (into === null) {
      documents.add({
        id,
        name: file.name,
        path: file.path,
        snapshot: file.snapshot,
        dirty,
        pageCount: null,
        password,
        saving: false,
        suggestedDir: options.suggestedDir ?? null,
      });
    } else {
      documents.update(id, { name: file.name, snapshot: file.snapshot });
    }
    try {
      const outcome = await viewer.open(id, file.name, file.bytes, password);
      performance.mark("tv-open-loaded");
      if (outcome.kind === "failed") return { id, created: true, opened: false };
      documents.update(id, { pageCount: outcome.pageCount });
      if (file.path) platform.markOpened(file.path, outcome.pageCount).catch((failure) => console.warn("mark_opened failed", failure));
      return { id, created: true, opened: true };
    } catch (failure) {
      documents.remove(id);
      showToast(translate("support.documents.openFailed", { detail: errorDetail(failure) }), "error");
      return null;
    }
  }

  async function retryWithPassword(id: string, password: string): Promise<boolean> {
    const record = documents.get(id);
    if (!record) return false;
    documents.update(id, { password });
    const outcome = await viewer.retry(id, password);
    if (outcome.kind !== "loaded") return false;
    documents.update(id, { pageCount: outcome.pageCount });
    if (record.path) platform.markOpened(record.path, outcome.pageCount).catch((failure) => console.warn("mark_opened failed", failure));
    return true;
  }

  async function openDocuWorks(path: string): Promise<void> {
    const name = (baseName(path) || "document").replace(/\.(xdw|xbd)$/i, ".pdf");
    const converting = showToast(translate("support.documents.converting", { name }), "info");
    try {
      const { bytes, report } = await platform.docuworksConvert(path).finally(() => dismissToast(converting));
      const opened = await openFile({ name, path: null, bytes, snapshot: null }, { dirty: true, suggestedDir: folderOf(path) });
      if (!opened?.opened) return;
      const summary = readXdwReport(report);
      const lines = [translate("support.documents.converted", { pages: summary.pages, count: summary.annotationsConverted })];
      if (summary.annotationsSkipped > 0) lines.push(translate("support.documents.skipped", { count: summary.annotationsSkipped }));
      if (summary.hadText) lines.push(translate("support.documents.textRasterized"));
      summary.warnings.forEach((warning, index) => {
        const keyed = summary.warningMessages[index] as { messageKey?: unknown; messageParams?: unknown } | null | undefined;
        lines.push(keyed && typeof keyed === "object" ? translateNativeMessage(keyed.messageKey, keyed.messageParams, warning) : warning);
      });
      lines.push(translate("support.documents.saveConverted"));
      showToast(lines.join("\n"), summary.annotationsSkipped > 0 ? "info" : "success");
    } catch (failure) {
      showToast(translate("support.documents.convertFailed", { detail: errorDetail(failure) }), "error");
    }
  }

  // The images become one unsaved document, named after the first and saved by default beside it.
  async function openImages(paths: string[]): Promise<void> {
    const sorted = sortImagePaths(paths);
    const converting = showToast(convertingText(sorted, translate), "info");
    try {
      const { bytes, report } = await platform.imagesToPdf(sorted);
      dismissToast(converting);
      const opened = await openFile({ name: combinedName(sorted[0]), path: null, bytes, snapshot: null }, { dirty: true, suggestedDir: folderOf(sorted[0]) });
      if (!opened) return;
      const done = convertedToast(report, translate);
      showToast(done.text, done.kind);
    } catch (failure) {
      dismissToast(converting);
      showToast(translate("updates.convertFailed", { error: errorDetail(failure) }), "error");
    }
  }

  // A PDF file from its path: its tab comes at once, showing the back end's drawing of page 1 while the
  // bytes travel, and the viewer takes the bytes when they are here. A failed read takes the tab away.
  async function openFromPath(path: string): Promise<void> {
    const existing = documents.docs().find((d) => d.path === path);
    if (existing) {
      documents.show({ kind: "doc", id: existing.id });
      return;
    }
    // Marks for the benchmark: reading the file, then the engine's load in openFile.
    performance.mark("tv-open-read-start");
    const reading = platform.openPath(path);
    const id = newId();
    documents.add({ id, name: baseName(path) || path, path, snapshot: null, dirty: false, pageCount: null, password: null, saving: false, suggestedDir: null, earlyPage: true });
    let file: OpenedFile;
    try {
      file = await reading;
    } catch (failure) {
      documents.remove(id);
      throw failure;
    }
    performance.mark("tv-open-read-end");
    // Closed while the bytes travelled: they go nowhere.
    if (!documents.get(id)) return;
    await openFile(file, {}, id);
  }

  async function openPaths(paths: string[]): Promise<void> {
    const images = paths.filter((p) => IMAGE_EXTENSIONS.includes(extensionOf(p)));
    if (images.length > 0) await openImages(images);
    for (const path of paths) {
      if (images.includes(path)) continue;
      const ext = extensionOf(path);
      if (ext === "xdw" || ext === "xbd") {
        await openDocuWorks(path);
        continue;
      }
      try {
        await openFromPath(path);
      } catch (failure) {
        showToast(translate("support.documents.openPathFailed", { path, detail: errorDetail(failure) }), "error");
      }
    }
  }

  async function openSources(sources: DropSource[]): Promise<void> {
    const paths = sources.filter((s): s is { kind: "path"; path: string } => s.kind === "path").map((s) => s.path);
    if (paths.length > 0) await openPaths(paths);
    for (const source of sources) {
      if (source.kind !== "file") continue;
      const bytes = new Uint8Array(await source.file.arrayBuffer());
      await openFile({ name: source.file.name, path: null, bytes, snapshot: null });
    }
  }

  async function pickAndOpen(): Promise<void> {
    try {
      if (platform.kind === "desktop") {
        await openPaths(await platform.pickPdfPaths(true, true));
      } else {
        for (const file of await platform.pickPdfFiles()) await openFile(file);
      }
    } catch (failure) {
      showToast(translate("support.documents.openFailed", { detail: errorDetail(failure) }), "error");
    }
  }

  // The document as PDF bytes, after every annotation edit in progress has been committed.
  async function exportBytes(id: string): Promise<ExportedBytes> {
    if (!viewer.ready()) throw new Error(translate("support.documents.notReady"));
    // An edit that was still open (a tool, a selected annotation, a focused field) reaches the
    // annotation state only after the events its ending sets off: give them time to land. With
    // nothing open there is nothing on its way, and the commit goes ahead at once.
    if (viewer.endEditing(id)) await sleep(timing.settleMs);
    await viewer.commitAnnotations(id);
    for (let attempt = 0; attempt < COMMIT_RETRIES && viewer.hasPendingAnnotations(id); attempt++) {
      await sleep(timing.retryMs);
      await viewer.commitAnnotations(id);
    }
    if (viewer.hasPendingAnnotations(id)) throw new Error(translate("support.documents.pendingAnnotations"));
    const record = documents.get(id);
    if (!record) throw new Error(translate("support.documents.closed"));
    const { editGeneration, pageCount } = record;
    // Marks for the benchmark: the engine's export, then the back end's save.
    performance.mark("tv-export-start");
    const bytes = await viewer.exportCopy(id);
    performance.mark("tv-export-end");
    return { bytes, editGeneration, pageCount };
  }

  function runSaveLocked(id: string, work: () => Promise<boolean>): Promise<boolean> {
    const running = locks.current(id);
    if (running) return running;
    const record = documents.get(id);
    if (!record) return Promise.resolve(false);
    if (record.processing > 0) {
      showToast(translate("support.documents.processingSave"), "info");
      return Promise.resolve(false);
    }
    return locks.run(id, async () => {
      documents.update(id, { saving: true });
      try {
        if (pendingPageChanges.has(id) && !(await pendingPageChanges.flush(id))) return false;
        return await work();
      } catch (failure) {
        showToast(translate("support.documents.saveFailed", { detail: errorDetail(failure) }), "error");
        return false;
      } finally {
        documents.update(id, { saving: false });
      }
    });
  }

  function savedNotes(id: string, result: SaveResult): string {
    const lines: string[] = [];
    if (result.backupVersionId !== null && result.backupVersionId !== undefined) lines.push(translate("support.documents.backupSaved"));
    const fixed = Number(result.annotationsFixed ?? 0);
    if (fixed > 0) lines.push(translate("support.documents.annotationsFixed", { count: fixed }));
    if (Array.isArray(result.warnings) && result.warnings.length > 0) lines.push(translate("support.documents.saveWarning"));
    if (documents.get(id)?.dirty) lines.push(translate("support.documents.editsDuringSave"));
    return lines.length ? `\n${lines.join("\n")}` : "";
  }

  async function chooseAndWrite(id: string): Promise<boolean> {
    const record = documents.get(id);
    if (!record) return false;
    const folder = folderOf(record.path) ?? record.suggestedDir;
    const target = await platform.pickSavePath(folder, record.name);
    if (target === null) return false;
    // The same file only when the path is exactly the same.
    return saveToPath(id, target, target === record.path);
  }

  async function saveToPath(id: string, targetPath: string, checkStamp: boolean): Promise<boolean> {
    const record = documents.get(id);
    if (!record) return false;
    const exported = await exportBytes(id);
    const options = (force: boolean) => ({
      targetPath,
      expectedStamp: checkStamp ? ((record.snapshot as { stamp?: unknown } | null)?.stamp ?? null) : null,
      force,
      expectedPageCount: exported.pageCount,
      password: documents.get(id)?.password ?? null,
      reason: "before_save",
    });
    let result: SaveResult;
    try {
      result = await platform.save(exported.bytes, options(false));
      performance.mark("tv-save-written");
    } catch (failure) {
      if (!(failure instanceof NativeError) || failure.code !== "conflict") return reportSaveFailure(failure);
      const { choice } = await showDialog({
        title: translate("support.documents.conflictTitle"),
        message: translate("support.documents.conflictBody"),
        buttons: [
          { label: translate("support.common.cancel"), value: "cancel" },
          { label: translate("support.documents.saveAs"), value: "saveAs" },
          { label: translate("support.documents.overwrite"), value: "overwrite", primary: true, danger: true },
        ],
      });
      if (choice === "saveAs") return chooseAndWrite(id);
      if (choice !== "overwrite") return false;
      try {
        result = await platform.save(exported.bytes, options(true));
      } catch (again) {
        return reportSaveFailure(again);
      }
    }
    const snapshot = (result.snapshot ?? null) as FileSnapshot | null;
    const name = typeof snapshot?.name === "string" && snapshot.name ? snapshot.name : baseName(targetPath);
    const pageCount = typeof result.pageCount === "number" ? result.pageCount : exported.pageCount;
    documents.markSaved(id, exported.editGeneration, { path: targetPath, name, snapshot, pageCount });
    showToast(translate("support.documents.saved", { name, notes: savedNotes(id, result) }), "success");
    return true;
  }

  function reportSaveFailure(failure: unknown): false {
    let detail = errorDetail(failure);
    const code = failure instanceof NativeError ? failure.code : "";
    if (code === "read_only" || code === "permission") detail += translate("support.documents.saveElsewhere");
    else if (code === "validation") detail += translate("support.documents.originalIntact");
    showToast(translate("support.documents.saveFailed", { detail }), "error");
    return false;
  }

  function save(id: string): Promise<boolean> {
    return runSaveLocked(id, async () => {
      const record = documents.get(id);
      if (!record) return false;
      if (!record.path || platform.kind !== "desktop") return saveAsWork(id);
      return saveToPath(id, record.path, true);
    });
  }

  async function saveAsWork(id: string): Promise<boolean> {
    if (platform.kind !== "desktop") {
      const exported = await exportBytes(id);
      const record = documents.get(id);
      if (!record) return false;
      await platform.download(exported.bytes, record.name);
      documents.markSaved(id, exported.editGeneration, { path: record.path, name: record.name, snapshot: record.snapshot, pageCount: exported.pageCount });
      return true;
    }
    return chooseAndWrite(id);
  }

  function saveAs(id: string): Promise<boolean> {
    return runSaveLocked(id, () => saveAsWork(id));
  }

  async function close(id: string): Promise<boolean> {
    await locks.current(id);
    const record = documents.get(id);
    if (!record || !viewer.ready()) return true;
    if (record.processing > 0) {
      showToast(translate("support.documents.processingClose"), "info");
      return false;
    }
    if (record.dirty) {
      const { choice } = await showDialog({
        title: translate("support.documents.saveChanges"),
        message: translate("support.documents.unsaved", { name: record.name }),
        buttons: [
          { label: translate("support.common.cancel"), value: "cancel" },
          { label: translate("support.documents.discard"), value: "discard" },
          { label: translate("support.documents.save"), value: "save", primary: true },
        ],
      });
      if (choice !== "save" && choice !== "discard") return false;
      if (choice === "save") {
        if (!(await save(id))) return false;
        if (documents.get(id)?.dirty) {
          showToast(translate("support.documents.keptOpenEdits"), "info");
          return false;
        }
      }
    }
    const running = locks.current(id);
    if (running) {
      await running;
      if (documents.get(id)?.dirty) {
        showToast(translate("support.documents.keptOpen"), "info");
        return false;
      }
    }
    if ((documents.get(id)?.processing ?? 0) > 0) {
      showToast(translate("support.documents.processingClose"), "info");
      return false;
    }
    documents.remove(id);
    measureRuntime.forgetDocument(id);
    await viewer.close(id).catch((failure) => console.warn("viewer close failed", failure));
    return true;
  }

  // Closes every busy document in tab order, each shown first; false at the first refusal.
  async function closeBusy(): Promise<boolean> {
    for (const record of [...documents.docs()]) {
      if (!documents.get(record.id) || !isBusy(documents.get(record.id)!)) continue;
      documents.show({ kind: "doc", id: record.id });
      if (!(await close(record.id))) return false;
    }
    return !documents.docs().some(isBusy);
  }

  // Replaces a document's content with new bytes under a processing guard; the view redraws, and the
  // edit generation moves on (bytes exported before are no longer the document's content).
  async function reloadWith(id: string, bytes: Uint8Array, patch: Partial<DocumentRecord> = {}): Promise<void> {
    const record = documents.get(id);
    if (!record) return;
    const release = documents.guard(id);
    measureRuntime.dropDocument(id);
    const wasView = documents.view().kind === "doc" && (documents.view() as { id: string }).id === id;
    documents.update(id, { replacing: true });
    try {
      await viewer.close(id).catch((failure) => console.warn("viewer close failed", failure));
      const outcome = await viewer.open(id, record.name, bytes, record.password);
      const current = documents.get(id);
      if (!current) return;
      documents.replaced(id, { ...patch, pageCount: outcome.kind === "loaded" ? outcome.pageCount : current.pageCount });
      if (wasView) documents.show({ kind: "doc", id });
    } finally {
      documents.update(id, { replacing: false });
      release();
    }
  }

  // An operation that makes new content from the exported bytes, under the document's guard; it does
  // not reload over an edit made meanwhile (see replaceContent).
  const replaceContent: ReplaceContent = (id, work, changedKey) => replaceContentWith({ documents, exportBytes, reloadWith }, id, work, changedKey);

  // The slow-opening notice's retry: the file read again from its path.
  async function retryOpen(id: string): Promise<void> {
    const path = documents.get(id)?.path;
    if (!path) return;
    try {
      const file = await platform.openPath(path);
      await reloadWith(id, file.bytes, { snapshot: file.snapshot });
    } catch (failure) {
      showToast(translate("viewer.openErrorDetail", { error: errorDetail(failure) }), "error");
    }
  }

  // Closes the documents one after the other, each shown first; stops at the first refusal.
  async function closeMany(ids: string[]): Promise<boolean> {
    for (const id of ids) {
      if (!documents.get(id)) continue;
      documents.show({ kind: "doc", id });
      if (!(await close(id))) return false;
    }
    return true;
  }

  // Drops a document from this window without questions (it lives on elsewhere, or never opened).
  async function discard(id: string): Promise<void> {
    documents.remove(id);
    measureRuntime.forgetDocument(id);
    await viewer.close(id).catch((failure) => console.warn("viewer close failed", failure));
  }

  // Hands the document to another window ("side": a new one beside this; "cursor": the window under
  // the pointer, else a new one there). True when it left this window.
  async function moveToWindow(id: string, place: "cursor" | "side"): Promise<boolean> {
    if (!platform.supportsWindows || !viewer.ready()) return false;
    await locks.current(id);
    const busy = () => {
      const record = documents.get(id);
      if (!record) return true;
      if (record.processing > 0 || record.saving) {
        showToast(translate("windows.move.busy"), "info");
        return true;
      }
      return false;
    };
    if (!documents.get(id) || busy()) return false;
    if (pendingPageChanges.has(id)) {
      if (!(await pendingPageChanges.flush(id))) return false;
      if (busy()) return false;
    }
    const release = documents.guard(id);
    let generationAtCall: number;
    try {
      const record = documents.get(id)!;
      let bytes: Uint8Array | null = null;
      if (record.dirty || !record.path) {
        let exported: Awaited<ReturnType<typeof exportBytes>>;
        try {
          exported = await exportBytes(id);
        } catch (failure) {
          showToast(translate("windows.move.failed", { detail: errorDetail(failure) }), "error");
          return false;
        }
        if (documents.get(id)?.editGeneration !== exported.editGeneration) {
          showToast(translate("windows.move.changed"), "info");
          return false;
        }
        bytes = exported.bytes;
      }
      const current = documents.get(id)!;
      const meta = {
        name: current.name,
        path: current.path,
        snapshot: current.snapshot,
        password: current.password,
        suggestedDir: current.suggestedDir ?? null,
        dirty: current.dirty || !current.path,
      };
      generationAtCall = current.editGeneration;
      try {
        await platform.moveToWindow(meta, bytes, place);
      } catch (failure) {
        showToast(translate("windows.move.failed", { detail: errorDetail(failure) }), "error");
        return false;
      }
    } finally {
      release();
    }
    if (moveOutcome(generationAtCall, documents.get(id)?.editGeneration) === "keptChanged") {
      showToast(translate("windows.move.keptChanged"), "info");
      return false;
    }
    await discard(id);
    return true;
  }

  // A document handed over by another window: open it, then tell the sender whether it arrived. When
  // it did not, or the sender no longer waits, the tab made for it goes again.
  async function openHandoff({ meta: raw, bytes }: { meta: unknown; bytes: Uint8Array | null }): Promise<void> {
    const meta = readHandoffMeta(raw);
    let opened: OpenResult | null = null;
    try {
      if (bytes) {
        opened = await openFile(
          { name: meta.name, path: meta.path, bytes, snapshot: meta.snapshot as FileSnapshot | null },
          { dirty: meta.dirty, password: meta.password, suggestedDir: meta.suggestedDir },
        );
      } else {
        if (!meta.path) throw new Error(translate("support.documents.closed"));
        const file = await platform.openPath(meta.path);
        opened = await openFile(file, { dirty: meta.dirty, password: meta.password, suggestedDir: meta.suggestedDir });
      }
    } catch (failure) {
      showToast(translate("support.documents.openPathFailed", { path: meta.path ?? meta.name, detail: errorDetail(failure) }), "error");
    }
    if (!meta.handoffId) return;
    const record = opened ? documents.get(opened.id) : undefined;
    const succeeded = !!opened?.opened && typeof record?.pageCount === "number";
    const generation = record?.editGeneration;
    const release = record ? documents.guard(record.id) : () => {};
    let answer: boolean | null = null;
    try {
      answer = await platform.finishHandoff(meta.handoffId, succeeded).catch((failure) => {
        console.warn("finish_handoff failed", failure);
        return null;
      });
    } finally {
      release();
    }
    if (succeeded && answer !== false) return;
    if (opened?.created && documents.get(opened.id)?.editGeneration === generation) await discard(opened.id);
    showToast(translate("windows.move.keptInSource", { name: meta.name }), succeeded ? "info" : "error");
  }

  // Before an update installs, the program leaves every window: the other windows must be closed by
  // the user first (their documents are theirs to settle), and this window's busy documents are closed
  // as when the window closes. True when nothing is left to lose.
  async function confirmLeave(): Promise<boolean> {
    const counted = await platform.otherWindowCount().catch((failure) => {
      console.warn("other_window_count failed", failure);
      return 0;
    });
    const others = typeof counted === "number" && Number.isFinite(counted) ? counted : 0;
    if (others > 0) {
      await showDialog({
        title: translate("windows.update.closeOthersTitle"),
        message: translate("windows.update.closeOthers", { others }),
        buttons: [{ label: translate("windows.ok"), value: "ok", primary: true }],
      });
      return false;
    }
    return closeBusy();
  }

  let closingWindow = false;
  // The shell's close request: a window without busy documents closes at once; otherwise their
  // closes run first and the window stays after a refusal.
  async function onWindowCloseRequest(): Promise<void> {
    if (closingWindow) return;
    closingWindow = true;
    try {
      if (documents.docs().some(isBusy) && !(await closeBusy())) return;
      await platform.destroyWindow();
    } catch (failure) {
      console.error("window close failed", failure);
    } finally {
      closingWindow = false;
    }
  }

  return {
    openFile,
    openPaths,
    openImages,
    openSources,
    pickAndOpen,
    retryWithPassword,
    exportBytes,
    save,
    saveAs,
    close,
    closeMany,
    moveToWindow,
    openHandoff,
    reloadWith,
    replaceContent,
    retryOpen,
    onWindowCloseRequest,
    confirmLeave,
    saving: (id: string) => locks.current(id) !== undefined,
  };
}

export type DocumentActions = ReturnType<typeof createDocumentActions>;
