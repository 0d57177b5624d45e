// The desktop variant of the adapter: every native function through the shell's IPC route.
import { translate } from "../i18n/i18n";
import { NativeError } from "./errors";
import { listenEvent } from "./events";
import { buildOcrTextBody, IMAGE_EXTENSIONS, isOpenablePath, joinDefaultPath, splitHandoff, withExtension } from "./files";
import { createInvoker, optionHeader, type Invoker } from "./invoke";
import type { DropSource, FileSnapshot, FirstPagePicture, JobTicket, OpenedFile, PlatformAdapter, Progress, Unsubscribe } from "./types";

interface DialogFilter {
  name: string;
  extensions: string[];
}

function lastComponent(path: string): string {
  const parts = path.split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : path;
}

function bytesOrEmpty(answer: unknown): Uint8Array {
  return answer instanceof Uint8Array ? answer : new Uint8Array(0);
}

// The back end's answer: a little-endian 32-bit length, a JSON header of that length, then RGBA pixels.
export function readFirstPage(answer: Uint8Array): FirstPagePicture {
  const fail = () => new Error("first_page_preview: malformed answer");
  if (answer.byteLength < 4) throw fail();
  const view = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const length = view.getUint32(0, true);
  if (4 + length > answer.byteLength) throw fail();
  const header = JSON.parse(new TextDecoder().decode(answer.subarray(4, 4 + length))) as Omit<FirstPagePicture, "rgba">;
  const pixels = answer.subarray(4 + length);
  if (pixels.byteLength !== header.pixelWidth * header.pixelHeight * 4) throw fail();
  return { ...header, rgba: new Uint8ClampedArray(pixels.buffer as ArrayBuffer, pixels.byteOffset, pixels.byteLength) };
}

export function createDesktopAdapter(invoker: Invoker = createInvoker()): PlatformAdapter {
  const { call, callRaw } = invoker;

  const dialogOpen = (options: Record<string, unknown>) => call<string | string[] | null>("plugin:dialog|open", { options });
  const dialogSave = (options: Record<string, unknown>) => call<string | null>("plugin:dialog|save", { options });

  async function openPath(path: string): Promise<OpenedFile> {
    const snapshot = await call<Record<string, unknown>>("file_snapshot", { path });
    const bytes = bytesOrEmpty(await call("read_pdf_file", { path }));
    const name = typeof snapshot?.name === "string" && snapshot.name ? snapshot.name : lastComponent(path);
    return { name, path, bytes, snapshot };
  }

  async function jobOutput(ticket: JobTicket): Promise<{ bytes: Uint8Array; report: unknown }> {
    const bytes = bytesOrEmpty(await call("take_job_output", { token: ticket.token }));
    return { bytes, report: ticket.report };
  }

  const listOf = (answer: string | string[] | null): string[] => (answer === null ? [] : Array.isArray(answer) ? answer : [answer]);

  return {
    kind: "desktop",
    supportsWindows: true,
    health: () => call("health_check"),
    userName: () => call("current_user"),
    localeBootstrap: () => call("ui_locale_bootstrap"),
    setUiLocale: async (locale) => void (await call("set_ui_locale", { locale })),
    async pickPdfFiles() {
      const paths = listOf(await dialogOpen({ multiple: true, filters: [{ name: "PDF", extensions: ["pdf"] }] }));
      const opened: OpenedFile[] = [];
      for (const path of paths) opened.push(await openPath(path));
      return opened;
    },
    openPath,
    async firstPagePreview(path, room) {
      return readFirstPage(bytesOrEmpty(await call("first_page_preview", { path, ...room })));
    },
    async pickSavePath(folder, name) {
      const chosen = await dialogSave({ defaultPath: joinDefaultPath(folder, name), filters: [{ name: "PDF", extensions: ["pdf"] }] });
      return chosen === null ? null : withExtension(chosen, "pdf");
    },
    fileSnapshot: (path) => call<FileSnapshot>("file_snapshot", { path }),
    save: (bytes, options) => callRaw("save_pdf", bytes, { "x-save-options": optionHeader(options) }),
    download: async () => {
      throw new NativeError("general", translate("core.desktopSaveDialog"));
    },
    markOpened: async (path, pageCount) => void (await call("mark_opened", { path, pageCount })),
    listRecent: () => call("list_recent"),
    removeRecent: async (path) => void (await call("remove_recent", { path })),
    listVersions: (path) => call("list_versions", { path }),
    readVersion: async (id) => bytesOrEmpty(await call("read_version_file", { id })),
    restoreVersion: (id, password) => call("restore_version", { id, password: password ?? null }),
    deleteVersion: async (id) => void (await call("delete_version", { id })),
    async exportSettingsFile(defaultName, contents) {
      const path = await dialogSave({ defaultPath: defaultName, filters: [{ name: translate("core.settingsFile"), extensions: ["json"] }] });
      if (path === null) return false;
      await call("write_settings_file", { path: withExtension(path, "json"), contents });
      return true;
    },
    readLogTail: (lines) => call("read_log_tail", { lines }),
    async saveReportFile(defaultName, contents) {
      const path = await dialogSave({ defaultPath: defaultName, filters: [{ name: translate("core.textFile"), extensions: ["txt"] }] });
      if (path === null) return false;
      await call("write_report_file", { path: withExtension(path, "txt"), contents });
      return true;
    },
    async importSettingsFile() {
      const path = await dialogOpen({ multiple: false, filters: [{ name: translate("core.settingsFile"), extensions: ["json"] }] });
      const first = listOf(path)[0];
      return first === undefined ? null : call<string>("read_settings_file", { path: first });
    },
    openFolder: async (path) => void (await call("desk_open_folder", { path })),
    revealInExplorer: async (path) => void (await call("plugin:opener|reveal_item_in_dir", { paths: [path] })),
    openUrl: async (url) => void (await call("plugin:opener|open_url", { url })),
    openWebLink: async (url) => void (await call("open_web_link", { url })),
    startupFiles: () => call("startup_files"),
    onOpenFiles(handler) {
      let active = true;
      const drain = () => {
        call<string[]>("startup_files").then(
          (paths) => {
            if (active && Array.isArray(paths) && paths.length > 0) handler(paths);
          },
          (failure) => console.error("startup_files failed", failure),
        );
      };
      const stop = listenEvent("open-files", drain);
      drain();
      return () => {
        active = false;
        stop();
      };
    },
    onFileDrop(handler) {
      return listenEvent<{ type?: string; paths?: unknown }>("tv-drag-drop", (payload) => {
        if (payload?.type !== "drop" || !Array.isArray(payload.paths)) return;
        const sources: DropSource[] = payload.paths
          .filter((p): p is string => typeof p === "string" && isOpenablePath(p))
          .map((path) => ({ kind: "path", path }));
        if (sources.length > 0) handler(sources);
      });
    },
    onCloseRequested(handler): Unsubscribe {
      // The shell sends the close request only to a page that asked for it (asked again by every page).
      const stop = listenEvent("tv-close-requested", () => handler());
      call("plugin:event|listen", { event: "tv-close-requested" }).catch((failure) => console.error("close listener failed", failure));
      return () => {
        stop();
        call("plugin:event|unlisten", { event: "tv-close-requested" }).catch(() => undefined);
      };
    },
    destroyWindow: async () => void (await call("plugin:window|destroy")),
    setWindowTitle: async (title) => void (await call("plugin:window|set_title", { value: title })),
    isFirstWindow: () => window.__tvWindowLabel === "main",
    moveToWindow: (meta, bytes, place) =>
      callRaw("open_doc_window", bytes ?? new Uint8Array(0), { "x-window-meta": optionHeader({ meta, place, id: crypto.randomUUID() }) }),
    otherWindowCount: () => call("other_window_count"),
    takeHandoff: async () => splitHandoff((await call<Uint8Array | null>("take_handoff")) ?? null),
    finishHandoff: async (id, ok) => (await call<boolean>("finish_handoff", { id, ok })) !== false,
    onHandoff: (handler) => listenEvent("tv-handoff", () => handler()),
    storePageClip: (bytes) => callRaw("store_page_clip", bytes),
    async pageGeometry(bytes, pageIndex, password) {
      const raw = bytesOrEmpty(await callRaw("page_geometry", bytes, { "x-page-geometry": optionHeader({ pageIndex, password }) }));
      const copy = raw.slice();
      return new Float32Array(copy.buffer, 0, Math.floor(copy.byteLength / 4));
    },
    async filePageGeometry(path, stamp, pageIndex, password) {
      const { size, modifiedMs } = (stamp ?? {}) as { size?: unknown; modifiedMs?: unknown };
      const raw = bytesOrEmpty(await call<Uint8Array | null>("file_page_geometry", { path, size, modifiedMs, pageIndex, password }));
      const copy = raw.slice();
      return new Float32Array(copy.buffer, 0, Math.floor(copy.byteLength / 4));
    },
    applyPageOps: async (bytes, pages, password) =>
      bytesOrEmpty(await callRaw("apply_page_ops", bytes, { "x-page-ops": optionHeader({ pages, password }) })),
    async pickPdfPaths(docuworks, images = docuworks) {
      const kinds: DialogFilter[] = [{ name: "PDF", extensions: ["pdf"] }];
      if (docuworks) kinds.push({ name: "DocuWorks", extensions: ["xdw", "xbd"] });
      if (images) kinds.push({ name: translate("updates.imagesFilter"), extensions: IMAGE_EXTENSIONS });
      const names = ["PDF", ...(docuworks ? ["DocuWorks"] : []), ...(images ? [translate("updates.image")] : [])];
      const combined = { name: names.join("・"), extensions: kinds.flatMap((k) => k.extensions) };
      const filters = kinds.length > 1 ? [combined, ...kinds] : [combined];
      return listOf(await dialogOpen({ multiple: true, filters }));
    },
    pdfInfo: (path) => call("pdf_info", { path }),
    applyOverlay: async (bytes, options, password) =>
      bytesOrEmpty(await callRaw("apply_overlay", bytes, { "x-overlay": optionHeader({ ...options, password }) })),
    addTextBlock: async (bytes, block) => bytesOrEmpty(await callRaw("add_text_block", bytes, { "x-text-block": optionHeader(block) })),
    preparePrint: async (bytes) => bytesOrEmpty(await callRaw("prepare_print", bytes)),
    openPrintPreview: async (bytes) => void (await callRaw("open_print_preview", bytes)),
    copyImage: async (png) => void (await callRaw("clipboard_set_image", png)),
    async fontsPresent(files) {
      try {
        const answer = await call<unknown>("fonts_present", { files });
        return Array.isArray(answer) ? files.map((_, i) => answer[i] === true) : files.map(() => false);
      } catch {
        return files.map(() => false);
      }
    },
    async clipboardImage() {
      const answer = await call<Uint8Array | null>("clipboard_image");
      return answer && answer.byteLength > 0 ? new Blob([answer.slice()], { type: "image/png" }) : null;
    },
    ocrLanguages: () => call("ocr_languages"),
    appendOcrText: async (bytes, pages) => bytesOrEmpty(await callRaw("append_ocr_text", buildOcrTextBody(bytes, pages))),
    deskKnownFolders: () => call("desk_known_folders"),
    deskList: (path) => call("desk_list", { path }),
    deskThumbnail: async (path, width) => bytesOrEmpty(await call("desk_thumbnail", { path, width })),
    deskRename: (path, newName) => call("desk_rename", { path, newName }),
    deskMove: (paths, folder) => call("desk_move", { paths, folder }),
    deskImport: (paths, folder) => call("desk_import", { paths, folder }),
    deskCreateFolder: (parent, name) => call("desk_create_folder", { parent, name }),
    deskTrash: async (paths) => void (await call("desk_trash", { paths })),
    deskMerge: (paths, target) => call("desk_merge", { paths, target }),
    docuworksConvert: async (path) => jobOutput(await call<JobTicket>("docuworks_convert", { path })),
    imagesToPdf: async (paths) => jobOutput(await call<JobTicket>("images_to_pdf", { paths })),
    async imagesToPdfFile(paths) {
      const ticket = await call<JobTicket>("images_to_pdf", { paths, keep: true });
      return { path: ticket.path ?? "", report: ticket.report };
    },
    async pickFolder() {
      return listOf(await dialogOpen({ directory: true, multiple: false }))[0] ?? null;
    },
    async ocr(bytes, options, onProgress) {
      const stop = listenEvent<Progress>("ocr-progress", (p) => {
        if (p && typeof p.done === "number" && typeof p.total === "number") onProgress({ done: p.done, total: p.total });
      });
      try {
        const ticket = await callRaw<JobTicket>("ocr_document", bytes, { "x-ocr-options": optionHeader(options) });
        return await jobOutput(ticket);
      } finally {
        stop();
      }
    },
    updateSupport: () => call("update_support"),
    // This shell carries no updater.
    checkUpdate: async () => null,
    updateLog(message, error = false) {
      call("update_log", { message, error }).catch(() => undefined);
    },
  };
}

