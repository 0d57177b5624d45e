// Immediate page operations on a whole document for the thumbnails list: copy, cut, paste and remove,
// each applied at once through the back end.
import { createStore } from "zustand/vanilla";
import { showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import type { ReplaceContent } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import type { PageSpec } from "./model";
import { pageRangeText, pasteList, pastePosition, removalList, type PageClipStore } from "./pageClip";

export interface PageClipboardDeps {
  documentId: string;
  platform: Pick<PlatformAdapter, "kind" | "applyPageOps">;
  documents: DocumentStore;
  exportBytes(id: string): Promise<Uint8Array>;
  replaceContent: ReplaceContent;
  flushPending(id: string): Promise<boolean>;
  clips: PageClipStore;
}

export function createPageClipboard(deps: PageClipboardDeps) {
  const { documentId: id, platform, documents } = deps;
  const busy = createStore<{ busy: string | null }>(() => ({ busy: null }));
  const password = () => documents.get(id)?.password ?? null;
  const pageCount = () => documents.get(id)?.pageCount ?? 0;
  const distinct = (indices: number[]) => [...new Set(indices)].filter((i) => i >= 0 && i < pageCount()).sort((a, b) => a - b);

  async function run<T>(key: string, work: () => Promise<T>): Promise<T> {
    busy.setState({ busy: key });
    try {
      return await work();
    } finally {
      busy.setState({ busy: null });
    }
  }

  async function apply(specs: PageSpec[]): Promise<boolean> {
    await deps.replaceContent(id, async (step) => step.replace(await platform.applyPageOps(await step.export(), specs, password())));
    return true;
  }

  async function copy(indices: number[], quiet = false): Promise<boolean> {
    const pages = distinct(indices);
    if (pages.length === 0) return false;
    if (platform.kind !== "desktop") {
      showToast(translate("company038.copyDesktopOnly"), "error");
      return false;
    }
    try {
      await run("company038.copyingPages", async () => {
        const specs = pages.map((index) => ({ source: { kind: "current" as const }, index, rotate: 0 }));
        const bytes = await platform.applyPageOps(await deps.exportBytes(id), specs, password());
        await deps.clips.store(bytes, pages.length, documents.get(id)?.name ?? "");
      });
    } catch (failure) {
      showToast(translate("company038.copyFailed", { error: errorDetail(failure) }), "error");
      return false;
    }
    if (!quiet) showToast(translate("company038.copiedPages", { count: pages.length, pages: pageRangeText(pages) }), "success");
    return true;
  }

  async function remove(indices: number[]): Promise<boolean> {
    const pages = distinct(indices);
    if (pages.length === 0) return false;
    if (pages.length >= pageCount()) {
      showToast(translate("company038.removeAll"), "error");
      return false;
    }
    try {
      await run("company038.deletingPages", () => apply(removalList(pageCount(), pages)));
    } catch (failure) {
      showToast(translate("company038.removeFailed", { error: errorDetail(failure) }), "error");
      return false;
    }
    showToast(translate("company038.removedPages", { count: pages.length }), "success");
    return true;
  }

  async function cut(indices: number[]): Promise<boolean> {
    const pages = distinct(indices);
    if (pages.length > 0 && pages.length >= pageCount()) {
      showToast(translate("company038.cutAll"), "error");
      return false;
    }
    if (!(await copy(pages, true))) return false;
    if (!(await remove(pages))) return false;
    showToast(translate("company038.cutPages", { count: pages.length }), "success");
    return true;
  }

  async function paste(after: number): Promise<number[] | null> {
    const clip = deps.clips.refresh();
    if (!clip) {
      showToast(translate("company038.noPageClip"), "info");
      return null;
    }
    if (!(await deps.flushPending(id))) return null;
    const n = pageCount();
    const position = pastePosition(after, n);
    try {
      await run("company038.pastingPages", () => apply(pasteList(n, clip, after)));
    } catch (failure) {
      showToast(translate("company038.pasteFailed", { error: errorDetail(failure) }), "error");
      return null;
    }
    showToast(translate("company038.pastedPages", { count: clip.count, page: position + 1 }), "success");
    return Array.from({ length: clip.count }, (_, i) => position + i);
  }

  return { copy, cut, paste, remove, busy };
}

export type PageClipboard = ReturnType<typeof createPageClipboard>;
