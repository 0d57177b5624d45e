// Wire types of the back end's answers, with its field names. Records that later features read in
// detail are kept open here.
export interface HealthStatus {
  appName: string;
  version: string;
  databaseReady: boolean;
  pdfiumReady: boolean;
  qpdfReady: boolean;
}

export interface LocaleBootstrap {
  existingProfile: unknown;
  preferredLanguages: unknown;
}

export type FileSnapshot = Record<string, unknown> & { name?: string };
export type SaveResult = Record<string, unknown>;
export type RecentFile = Record<string, unknown>;
export type FileVersion = Record<string, unknown>;
export type KnownFolder = Record<string, unknown>;
export type DeskEntry = Record<string, unknown>;
export type DeskImportResult = Record<string, unknown>;
export type PdfInfo = { pageCount: number; name: string };

// The room the viewer fits pages into (its viewport less the gaps, CSS pixels), its zoom bounds and the
// screen's pixel ratio.
export interface FitRoom {
  width: number;
  height: number;
  minZoom: number;
  maxZoom: number;
  pixelRatio: number;
}

// Page 1 drawn by the back end at the zoom the viewer will fit the document to, with the sizes (points,
// as the viewer's engine reads them) the viewer will lay the pages out by.
export interface FirstPagePicture {
  pageCount: number;
  scale: number;
  pageWidth: number;
  pageHeight: number;
  pageRotation: number;
  maxWidth: number;
  maxHeight: number;
  totalHeight: number;
  pixelWidth: number;
  pixelHeight: number;
  rgba: Uint8ClampedArray<ArrayBuffer>;
}
export type OpenWindowResult = { label: string; merged: boolean };
export type UpdateSupport = { enabled: boolean; reason: string | null };
export type JobTicket = { token: string; report: unknown; path?: string | null };

export interface OpenedFile {
  name: string;
  path: string | null;
  bytes: Uint8Array;
  snapshot: FileSnapshot | null;
}

export type DropSource = { kind: "path"; path: string } | { kind: "file"; file: File };

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string;
  download(onProgress: (received: number, total: number | null) => void): Promise<void>;
  install(): Promise<void>;
}

export interface Progress {
  done: number;
  total: number;
}

export type Unsubscribe = () => void;

export interface PlatformAdapter {
  kind: "desktop" | "browser";
  supportsWindows: boolean;
  health(): Promise<HealthStatus>;
  userName(): Promise<string>;
  localeBootstrap(): Promise<LocaleBootstrap>;
  setUiLocale(locale: string): Promise<void>;
  pickPdfFiles(): Promise<OpenedFile[]>;
  openPath(path: string): Promise<OpenedFile>;
  // Page 1 of a file drawn by the back end, to show while the viewer loads it; null where there is no
  // back end.
  firstPagePreview(path: string, room: FitRoom): Promise<FirstPagePicture | null>;
  // The file's stamp and name; fails when there is no such file.
  fileSnapshot(path: string): Promise<FileSnapshot>;
  pickSavePath(folder: string | null, name: string): Promise<string | null>;
  save(bytes: Uint8Array, options: unknown): Promise<SaveResult>;
  download(bytes: Uint8Array, name: string): Promise<void>;
  markOpened(path: string, pageCount: number | null): Promise<void>;
  listRecent(): Promise<RecentFile[]>;
  removeRecent(path: string): Promise<void>;
  listVersions(path: string): Promise<FileVersion[]>;
  readVersion(id: string): Promise<Uint8Array>;
  // `password`: the open document's, for the page-count check of a protected file.
  restoreVersion(id: string, password?: string | null): Promise<SaveResult>;
  deleteVersion(id: string): Promise<void>;
  exportSettingsFile(defaultName: string, contents: string): Promise<boolean>;
  readLogTail(lines: number): Promise<string>;
  saveReportFile(defaultName: string, contents: string): Promise<boolean>;
  importSettingsFile(): Promise<string | null>;
  openFolder(path: string): Promise<void>;
  revealInExplorer(path: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  openWebLink(url: string): Promise<void>;
  startupFiles(): Promise<string[]>;
  onOpenFiles(handler: (paths: string[]) => void): Unsubscribe;
  onFileDrop(handler: (sources: DropSource[]) => void): Unsubscribe;
  onCloseRequested(handler: () => void): Unsubscribe;
  destroyWindow(): Promise<void>;
  setWindowTitle(title: string): Promise<void>;
  isFirstWindow(): boolean;
  moveToWindow(meta: unknown, bytes: Uint8Array | null, place: "cursor" | "side"): Promise<OpenWindowResult>;
  otherWindowCount(): Promise<number>;
  takeHandoff(): Promise<{ meta: unknown; bytes: Uint8Array | null } | null>;
  // Answers false when the sender no longer waits for this document (it stays there).
  finishHandoff(id: string, ok: boolean): Promise<boolean>;
  onHandoff(handler: () => void): Unsubscribe;
  storePageClip(bytes: Uint8Array): Promise<string>;
  pageGeometry(bytes: Uint8Array, pageIndex: number, password: string | null): Promise<Float32Array>;
  // The same lines read by the back end from the document's file, which must still carry `stamp`
  // (else a "conflict" error).
  filePageGeometry(path: string, stamp: unknown, pageIndex: number, password: string | null): Promise<Float32Array>;
  applyPageOps(bytes: Uint8Array, pages: unknown, password: string | null): Promise<Uint8Array>;
  pickPdfPaths(docuworks: boolean, images?: boolean): Promise<string[]>;
  pdfInfo(path: string): Promise<PdfInfo>;
  applyOverlay(bytes: Uint8Array, options: Record<string, unknown>, password: string | null): Promise<Uint8Array>;
  addTextBlock(bytes: Uint8Array, block: unknown): Promise<Uint8Array>;
  preparePrint(bytes: Uint8Array): Promise<Uint8Array>;
  openPrintPreview(bytes: Uint8Array): Promise<void>;
  copyImage(png: Blob): Promise<void>;
  fontsPresent(files: string[]): Promise<boolean[]>;
  clipboardImage(): Promise<Blob | null>;
  ocrLanguages(): Promise<string[]>;
  appendOcrText(bytes: Uint8Array, pages: unknown): Promise<Uint8Array>;
  deskKnownFolders(): Promise<KnownFolder[]>;
  deskList(path: string): Promise<DeskEntry[]>;
  deskThumbnail(path: string, width: number): Promise<Uint8Array>;
  deskRename(path: string, newName: string): Promise<string>;
  deskMove(paths: string[], folder: string): Promise<string[]>;
  deskImport(paths: string[], folder: string): Promise<DeskImportResult[]>;
  deskCreateFolder(parent: string, name: string): Promise<string>;
  deskTrash(paths: string[]): Promise<void>;
  deskMerge(paths: string[], target: string): Promise<SaveResult>;
  docuworksConvert(path: string): Promise<{ bytes: Uint8Array; report: unknown }>;
  imagesToPdf(paths: string[]): Promise<{ bytes: Uint8Array; report: unknown }>;
  imagesToPdfFile(paths: string[]): Promise<{ path: string; report: unknown }>;
  pickFolder(): Promise<string | null>;
  ocr(bytes: Uint8Array, options: unknown, onProgress: (progress: Progress) => void): Promise<{ bytes: Uint8Array; report: unknown }>;
  updateSupport(): Promise<UpdateSupport>;
  checkUpdate(): Promise<UpdateInfo | null>;
  updateLog(message: string, error?: boolean): void;
}
