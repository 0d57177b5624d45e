// One mounted page organizer: the loaded and working lists, the selection, the busy text, and every
// operation of its toolbar and keys. Edits change only the working list until they are applied.
import { createStore } from "zustand/vanilla";
import { showDialog, showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentStore } from "../documents/documentStore";
import type { ReplaceContent } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import {
  blankItem,
  clickSelection,
  fileItems,
  insertAt,
  insertionPosition,
  isPending,
  loadedList,
  moveItem,
  removeItems,
  rotateItems,
  specsOf,
  type ClickModifiers,
  type LoadedPage,
  type OrganizerItem,
} from "./model";
import { fileNameOf, folderOf, documentStem, isImagePath, sortImagePaths, splitBase, splitPaths, chunk, positiveInteger } from "./names";
import type { PageClipStore } from "./pageClip";

export interface OrganizerDeps {
  documentId: string;
  platform: Pick<
    PlatformAdapter,
    "kind" | "applyPageOps" | "pickPdfPaths" | "imagesToPdfFile" | "pdfInfo" | "pickSavePath" | "save" | "revealInExplorer" | "fileSnapshot"
  >;
  documents: DocumentStore;
  exportBytes(id: string): Promise<Uint8Array>;
  replaceContent: ReplaceContent;
  openPaths(paths: string[]): Promise<void>;
  pending: { set(id: string, apply: (() => Promise<boolean>) | null): void; flush(id: string): Promise<boolean> };
  clips: PageClipStore;
  overlayRequests: Set<string>;
}

export interface OrganizerState {
  loaded: OrganizerItem[];
  working: OrganizerItem[];
  selected: ReadonlySet<string>;
  anchor: string | null;
  busy: string | null;
  overlayOpen: boolean;
}

const EMPTY: ReadonlySet<string> = new Set();

// Lists of names in reports: one per line.
const lines = (names: string[]) => names.join("\n");

// The report's "name：error" lines of images that gave no page.
function skippedLines(report: unknown): string[] {
  const skipped = (report as { skipped?: unknown } | null)?.skipped;
  return Array.isArray(skipped) ? skipped.filter((line): line is string => typeof line === "string") : [];
}

export function createOrganizerStore(deps: OrganizerDeps) {
  const { documentId: id, platform, documents } = deps;
  const store = createStore<OrganizerState>(() => ({
    loaded: [],
    working: [],
    selected: EMPTY,
    anchor: null,
    busy: null,
    overlayOpen: deps.overlayRequests.delete(id),
  }));
  const get = store.getState;
  const set = (patch: Partial<OrganizerState>) => store.setState(patch);
  const record = () => documents.get(id);
  const password = () => record()?.password ?? null;
  const selectedItems = () => get().working.filter((item) => get().selected.has(item.key));

  // Pending changes and the dirty flag: marked while pending, given back when nothing else changed it.
  let registered = false;
  let dirtiedAt: number | null = null;
  const followPending = () => {
    const pending = isPending(get().working, get().loaded);
    if (pending && !registered) {
      registered = true;
      deps.pending.set(id, apply);
      const doc = record();
      if (doc && !doc.dirty) {
        documents.update(id, { dirty: true });
        dirtiedAt = record()?.editGeneration ?? null;
      }
    } else if (!pending && registered) {
      registered = false;
      deps.pending.set(id, null);
      const doc = record();
      if (doc && dirtiedAt !== null && doc.editGeneration === dirtiedAt) documents.update(id, { dirty: false });
      dirtiedAt = null;
    }
  };
  const unsubscribe = store.subscribe(followPending);

  // Runs `work` with the busy text shown (and the processing guard held when asked); always clears both.
  async function busyWith<T>(key: string, guarded: boolean, work: () => Promise<T>): Promise<T> {
    const release = guarded ? documents.guard(id) : () => undefined;
    set({ busy: key });
    try {
      return await work();
    } finally {
      release();
      set({ busy: null });
    }
  }

  async function apply(): Promise<boolean> {
    try {
      return await busyWith("viewer.applyingPages", false, () =>
        deps.replaceContent(id, async (step) => {
          await step.replace(await platform.applyPageOps(await step.export(), specsOf(get().working), password()));
          return true;
        }),
      );
    } catch (failure) {
      showToast(translate("updates.pagesFailed", { error: errorDetail(failure) }), "error");
      return false;
    }
  }

  function insert(items: OrganizerItem[]) {
    const { working, selected } = get();
    const at = insertionPosition(working, selected);
    set({ working: insertAt(working, at, items), selected: new Set(items.map((i) => i.key)) });
  }

  const desktopOnly = (key: string) => {
    if (platform.kind === "desktop") return false;
    showToast(translate(key), "error");
    return true;
  };

  async function pdfPages(items: OrganizerItem[], exported: Uint8Array | null = null): Promise<Uint8Array> {
    return platform.applyPageOps(exported ?? (await deps.exportBytes(id)), specsOf(items), password());
  }

  const actions = {
    load(pages: LoadedPage[]) {
      const loaded = loadedList(pages);
      set({ loaded, working: loaded, selected: EMPTY, anchor: null });
    },
    click(key: string, mods: ClickModifiers) {
      const { working, selected, anchor } = get();
      set({ selected: clickSelection(working, selected, anchor, key, mods), anchor: key });
    },
    clearSelection: () => set({ selected: EMPTY }),
    selectAll: () => set({ selected: new Set(get().working.map((i) => i.key)) }),
    move(fromKey: string, toKey: string) {
      const { working } = get();
      const from = working.findIndex((i) => i.key === fromKey);
      const to = working.findIndex((i) => i.key === toKey);
      set({ working: moveItem(working, from, to) });
    },
    rotate(step: 90 | -90) {
      if (get().selected.size === 0) return showToast(translate("viewer.selectRotatePages"), "info");
      set({ working: rotateItems(get().working, get().selected, step) });
    },
    remove() {
      const { working, selected } = get();
      if (selected.size === 0) return showToast(translate("viewer.selectDeletePages"), "info");
      if (working.every((i) => selected.has(i.key))) return showToast(translate("viewer.cannotDeleteAllPages"), "error");
      set({ working: removeItems(working, selected), selected: EMPTY });
    },
    insertBlank() {
      const { working, selected } = get();
      const at = insertionPosition(working, selected);
      insert([blankItem(working, at, translate("viewer.blankPage"))]);
    },
    async insertFiles() {
      if (desktopOnly("updates.insertDesktop")) return;
      const picked = await platform.pickPdfPaths(false, true);
      if (picked.length === 0) return;
      const images = sortImagePaths(picked.filter(isImagePath));
      const sources: { path: string; images?: string[] }[] = [];
      if (images.length > 0) {
        try {
          const { path, report } = await platform.imagesToPdfFile(images);
          const skipped = skippedLines(report);
          if (skipped.length > 0) showToast(translate("updates.skippedImages", { files: lines(skipped) }), "info");
          const kept = images.filter((p) => !skipped.some((line) => line.startsWith(fileNameOf(p) + "：")));
          sources.push({ path, images: kept });
        } catch (failure) {
          showToast(translate("updates.imageLoadFailed", { error: errorDetail(failure) }), "error");
        }
      }
      for (const path of picked) if (!isImagePath(path)) sources.push({ path });
      const added: OrganizerItem[] = [];
      for (const source of sources) {
        try {
          const info = await platform.pdfInfo(source.path);
          added.push(
            ...fileItems(source.path, info.pageCount, (index) => {
              if (source.images) {
                return source.images.length === info.pageCount ? fileNameOf(source.images[index]) : translate("updates.imageNumber", { number: index + 1 });
              }
              return `${info.name} ${index + 1}`;
            }),
          );
        } catch (failure) {
          showToast(translate("viewer.loadPathError", { path: source.path, error: errorDetail(failure) }), "error");
        }
      }
      if (added.length > 0) insert(added);
    },
    async copy(cut = false): Promise<boolean> {
      const items = selectedItems();
      if (items.length === 0) {
        showToast(translate(cut ? "company038.selectCut" : "company038.selectCopy"), "info");
        return false;
      }
      if (desktopOnly("company038.copyDesktopOnly")) return false;
      if (cut && items.length === get().working.length) {
        showToast(translate("company038.cutAll"), "error");
        return false;
      }
      try {
        await busyWith("company038.copyingPages", false, async () => {
          const bytes = await pdfPages(items);
          await deps.clips.store(bytes, items.length, record()?.name ?? "");
        });
      } catch (failure) {
        showToast(translate("company038.copyFailed", { error: errorDetail(failure) }), "error");
        return false;
      }
      if (cut) set({ working: removeItems(get().working, get().selected), selected: EMPTY });
      showToast(translate(cut ? "company038.cutPages" : "company038.copyPagesDone", { count: items.length }), "success");
      return true;
    },
    paste() {
      const clip = deps.clips.refresh();
      if (!clip) return showToast(translate("company038.noPageClip"), "info");
      const suffix = clip.from ? ` · ${clip.from}` : "";
      insert(fileItems(clip.path, clip.count, (n) => `${translate("company038.paste")} ${n + 1}${suffix}`));
    },
    undo: () => set({ working: get().loaded, selected: EMPTY }),
    async extract() {
      const items = selectedItems();
      if (items.length === 0) return showToast(translate("viewer.selectExtractPages"), "info");
      if (desktopOnly("viewer.extractDesktopOnly")) return;
      const doc = record();
      if (!doc) return;
      let saved: string | null = null;
      try {
        saved = await busyWith("viewer.extracting", true, async () => {
          const target = await platform.pickSavePath(folderOf(doc.path), translate("updates.extractFile", { name: documentStem(doc.name) }));
          if (!target) return null;
          const bytes = await pdfPages(items);
          await platform.save(bytes, { targetPath: target, expectedStamp: null, force: false, expectedPageCount: items.length, password: password(), reason: "before_save" });
          return target;
        });
      } catch (failure) {
        showToast(translate("viewer.extractErrorDetail", { error: errorDetail(failure) }), "error");
        return;
      }
      if (!saved) return;
      showToast(translate("viewer.pagesSaved", { count: items.length, name: fileNameOf(saved) }), "success");
      const { choice } = await showDialog({
        title: translate("viewer.openExtracted"),
        message: saved,
        buttons: [
          { label: translate("viewer.doNotOpen"), value: false },
          { label: translate("viewer.open"), value: true, primary: true },
        ],
      });
      if (choice === true) await deps.openPaths([saved]);
    },
    async split() {
      if (desktopOnly("viewer.splitDesktopOnly")) return;
      const doc = record();
      if (!doc) return;
      const answer = await showDialog({
        title: translate("viewer.splitPdf"),
        message: translate("viewer.splitPrompt"),
        input: { label: translate("viewer.pageCount"), initial: "1" },
        buttons: [
          { label: translate("viewer.cancel"), value: false },
          { label: translate("viewer.splitAction"), value: true, primary: true },
        ],
      });
      if (answer.choice !== true) return;
      const size = positiveInteger(answer.input);
      if (size === null) return showToast(translate("viewer.positiveInteger"), "error");
      const first = await platform.pickSavePath(folderOf(doc.path), `${documentStem(doc.name)}_1.pdf`);
      if (!first) return;
      const chunks = chunk(get().working, size);
      const paths = splitPaths(splitBase(first), chunks.length);
      // The first name was chosen in the save dialog, which asked about replacing it already.
      const taken: string[] = [];
      for (const path of paths.slice(1)) {
        if (await platform.fileSnapshot(path).then(() => true, () => false)) taken.push(path);
      }
      if (taken.length > 0) {
        const { choice } = await showDialog({
          title: translate("viewer.splitReplaceTitle"),
          message: translate("viewer.splitReplaceMessage", { files: lines(taken.map(fileNameOf)) }),
          buttons: [
            { label: translate("viewer.cancel"), value: false },
            { label: translate("viewer.splitReplace"), value: true, primary: true, danger: true },
          ],
        });
        if (choice !== true) return;
      }
      try {
        await busyWith("viewer.splitting", true, async () => {
          const exported = await deps.exportBytes(id);
          for (const [n, items] of chunks.entries()) {
            const bytes = await pdfPages(items, exported);
            await platform.save(bytes, { targetPath: paths[n], expectedStamp: null, force: true, expectedPageCount: items.length, password: password(), reason: "before_save" });
          }
        });
      } catch (failure) {
        showToast(translate("viewer.splitErrorDetail", { error: errorDetail(failure) }), "error");
        return;
      }
      showToast(translate("viewer.filesSplit", { count: chunks.length }), "success");
      await platform.revealInExplorer(paths[0]).catch((failure) => console.warn("reveal failed", failure));
    },
    async openOverlay() {
      if (!registered) return set({ overlayOpen: true });
      deps.overlayRequests.add(id);
      if (!(await deps.pending.flush(id))) deps.overlayRequests.delete(id);
    },
    closeOverlay: () => set({ overlayOpen: false }),
    apply,
    // Unmounting: the changes are no longer offered for applying.
    dispose() {
      unsubscribe();
      if (registered) deps.pending.set(id, null);
      registered = false;
    },
  };
  return { store, ...actions };
}

export type OrganizerStore = ReturnType<typeof createOrganizerStore>;
