// The development preview: the front end in an ordinary browser, without a back end. Chosen only by
// the build setting (never by probing the page), so it can never run inside the shell.
import { translate } from "../i18n/i18n";
import { NativeError } from "./errors";
import { listenEvent } from "./events";
import type { DropSource, OpenedFile, PlatformAdapter } from "./types";

const browserOnly = async (): Promise<never> => {
  throw new NativeError("general", translate("core.browserOnly"));
};

function chooseFiles(accept: string, multiple: boolean): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.multiple = multiple;
    input.addEventListener("change", () => resolve(Array.from(input.files ?? [])));
    input.addEventListener("cancel", () => resolve([]));
    input.click();
  });
}

function saveThroughLink(blob: Blob, name: string, revokeAfter: number): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), revokeAfter);
}

async function fileToOpened(file: File): Promise<OpenedFile> {
  return { name: file.name, path: null, bytes: new Uint8Array(await file.arrayBuffer()), snapshot: null };
}

export function createPreviewAdapter(): PlatformAdapter {
  return {
    kind: "browser",
    supportsWindows: false,
    health: async () => ({ appName: "Tavlendo Desktop", version: "0.3.9", databaseReady: false, pdfiumReady: false, qpdfReady: false }),
    userName: async () => "",
    localeBootstrap: browserOnly,
    setUiLocale: async () => undefined,
    async pickPdfFiles() {
      return Promise.all((await chooseFiles("application/pdf,.pdf", true)).map(fileToOpened));
    },
    firstPagePreview: async () => null,
    async openPath(path) {
      const response = await fetch(path);
      if (!response.ok) throw new NativeError(response.status === 404 ? "not_found" : "general", `${path}: ${response.status}`);
      const parts = new URL(path, location.href).pathname.split("/").filter(Boolean);
      const name = parts.length ? decodeURIComponent(parts[parts.length - 1]) : "document.pdf";
      return { name, path, bytes: new Uint8Array(await response.arrayBuffer()), snapshot: null };
    },
    pickSavePath: browserOnly,
    fileSnapshot: browserOnly,
    save: browserOnly,
    download: async (bytes, name) => saveThroughLink(new Blob([bytes.slice()], { type: "application/pdf" }), name, 10_000),
    markOpened: async () => undefined,
    listRecent: async () => [],
    removeRecent: async () => undefined,
    listVersions: async () => [],
    readVersion: browserOnly,
    restoreVersion: browserOnly,
    deleteVersion: browserOnly,
    async exportSettingsFile(defaultName, contents) {
      saveThroughLink(new Blob([contents], { type: "application/json" }), defaultName, 1_000);
      return true;
    },
    readLogTail: async () => "",
    async saveReportFile(defaultName, contents) {
      saveThroughLink(new Blob(["\uFEFF" + contents], { type: "text/plain" }), defaultName, 1_000);
      return true;
    },
    async importSettingsFile() {
      const [file] = await chooseFiles(".json,application/json", false);
      return file ? file.text() : null;
    },
    openFolder: browserOnly,
    revealInExplorer: browserOnly,
    openUrl: async (url) => void window.open(url, "_blank", "noopener"),
    openWebLink: async (url) => void window.open(url, "_blank", "noopener"),
    startupFiles: async () => [],
    onOpenFiles: () => () => undefined,
    onFileDrop(handler) {
      const over = (e: Event) => e.preventDefault();
      const drop = (e: Event) => {
        const files = Array.from((e as DragEvent).dataTransfer?.files ?? []).filter((f) => f.name.toLowerCase().endsWith(".pdf"));
        if (files.length === 0) return;
        e.preventDefault();
        handler(files.map((file): DropSource => ({ kind: "file", file })));
      };
      window.addEventListener("dragover", over);
      window.addEventListener("drop", drop);
      return () => {
        window.removeEventListener("dragover", over);
        window.removeEventListener("drop", drop);
      };
    },
    onCloseRequested: () => () => undefined,
    destroyWindow: async () => window.close(),
    setWindowTitle: async (title) => void (document.title = title),
    isFirstWindow: () => true,
    moveToWindow: async () => {
      throw new NativeError("general", translate("windows.browserUnsupported"));
    },
    otherWindowCount: async () => 0,
    takeHandoff: async () => null,
    finishHandoff: async () => false,
    onHandoff: (handler) => listenEvent("tv-handoff", () => handler()),
    storePageClip: browserOnly,
    pageGeometry: browserOnly,
    filePageGeometry: browserOnly,
    applyPageOps: browserOnly,
    pickPdfPaths: async () => [],
    pdfInfo: browserOnly,
    applyOverlay: browserOnly,
    addTextBlock: browserOnly,
    preparePrint: async (bytes) => bytes,
    openPrintPreview: browserOnly,
    copyImage: browserOnly,
    fontsPresent: async (files) => files.map(() => true),
    clipboardImage: async () => null,
    ocrLanguages: async () => [],
    appendOcrText: browserOnly,
    deskKnownFolders: async () => [],
    deskList: async () => [],
    deskThumbnail: browserOnly,
    deskRename: browserOnly,
    deskMove: browserOnly,
    deskImport: browserOnly,
    deskCreateFolder: browserOnly,
    deskTrash: browserOnly,
    deskMerge: browserOnly,
    docuworksConvert: browserOnly,
    imagesToPdf: browserOnly,
    imagesToPdfFile: browserOnly,
    pickFolder: async () => null,
    ocr: browserOnly,
    updateSupport: async () => ({ enabled: false, reason: "browser" }),
    checkUpdate: async () => null,
    updateLog: () => undefined,
  };
}
