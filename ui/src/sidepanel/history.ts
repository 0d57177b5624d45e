// The file's saved versions as the history tab shows them, and restoring and deleting one.
import { confirmDialog, showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentRecord, DocumentStore } from "../documents/documentStore";
import { CHANGED_KEY, DocumentChangedError } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import { formatDate, formatNumber } from "../i18n/locale";
import type { FileSnapshot, FileVersion, PlatformAdapter } from "../platform/types";

export interface VersionRow {
  id: string;
  reason: string;
  size: number;
  createdAt: string;
}

const REASON_LABELS: Readonly<Record<string, string>> = {
  before_save: "viewer.beforeSave",
  before_restore: "viewer.beforeRestore",
};

export function versionRows(list: readonly FileVersion[]): VersionRow[] {
  return list
    .filter((v) => typeof v.id === "string")
    .map((v) => ({
      id: v.id as string,
      reason: typeof v.reason === "string" ? v.reason : "",
      size: typeof v.size === "number" && Number.isFinite(v.size) ? v.size : 0,
      createdAt: typeof v.createdAt === "string" ? v.createdAt : "",
    }));
}

// The reason's label; a reason the program does not know is shown as stored.
export function reasonText(reason: string): string {
  const key = REASON_LABELS[reason];
  return key ? translate(key) : reason;
}

// The database keeps the time as UTC text without a zone ("2025-03-09 07:41:05").
export function versionTime(createdAt: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?Z?$/.exec(createdAt.trim());
  if (!m) return null;
  const ms = m[7] ? Number(m[7].slice(0, 3).padEnd(3, "0")) : 0;
  const date = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6], ms));
  return Number.isNaN(date.getTime()) ? null : date;
}

export function versionDate(createdAt: string): string {
  const time = versionTime(createdAt);
  return time ? formatDate(time) : createdAt;
}

export function versionSize(size: number): string {
  return `${formatNumber(size / 1024, { maximumFractionDigits: 0 })} KB`;
}

// What makes the list fetched again: another path, or the file's modification time after a save.
export function historyKey(path: string | null, snapshot: FileSnapshot | null): string | null {
  if (!path) return null;
  const stamp = (snapshot as { stamp?: { modifiedMs?: unknown } } | null)?.stamp;
  return `${path}\n${String(stamp?.modifiedMs ?? "")}`;
}

export async function fetchVersions(platform: PlatformAdapter, path: string): Promise<VersionRow[]> {
  try {
    return versionRows(await platform.listVersions(path));
  } catch (failure) {
    console.warn("version list failed", failure);
    return [];
  }
}

export interface HistoryDeps {
  platform: PlatformAdapter;
  documents: DocumentStore;
  // Reloads the document with the restored bytes, marked not dirty, with the patch.
  onRestored(documentId: string, bytes: Uint8Array, patch: Partial<DocumentRecord>): Promise<void>;
}

// Why the document cannot be restored now: unsaved changes, or a save or operation running (its
// outcome would be written over, or marked onto, the restored file).
function refusal(record: DocumentRecord): string | null {
  if (record.dirty) return "viewer.saveBeforeRestore";
  if (record.saving || record.processing > 0) return "viewer.restoreBusy";
  return null;
}

// Restores a version over the document's file. Refused while the document has unsaved changes or is
// busy; answers whether the file was restored.
export async function restoreVersion(deps: HistoryDeps, documentId: string, version: VersionRow): Promise<boolean> {
  const { documents } = deps;
  const refuse = () => {
    const record = documents.get(documentId);
    const key = record ? refusal(record) : null;
    if (key) showToast(translate(key), "error");
    return !record || key !== null;
  };
  if (refuse()) return false;
  const date = versionDate(version.createdAt);
  if (!(await confirmDialog(translate("viewer.restoreConfirm"), translate("viewer.restoreWarning", { date }), "viewer.restore"))) return false;
  // A change made while the question was open is not thrown away.
  if (refuse()) return false;
  // From here the view is covered (no edit can start) and saving, closing and moving wait, until the
  // view shows the restored file.
  const release = documents.guard(documentId);
  documents.update(documentId, { replacing: true });
  const generation = documents.get(documentId)!.editGeneration;
  let snapshot: FileSnapshot | null | undefined;
  try {
    const result = await deps.platform.restoreVersion(version.id, documents.get(documentId)?.password ?? null);
    snapshot = (result.snapshot ?? null) as FileSnapshot | null;
    if (documents.get(documentId)?.editGeneration !== generation) throw new DocumentChangedError(CHANGED_KEY);
    const bytes = await deps.platform.readVersion(version.id);
    await deps.onRestored(documentId, bytes, { snapshot });
    showToast(translate("viewer.versionRestored"), "success");
    return true;
  } catch (failure) {
    // The file holds the version but the view does not: it has unsaved changes against the file.
    if (snapshot !== undefined && documents.get(documentId)) documents.update(documentId, { snapshot, dirty: true });
    showToast(translate("viewer.restoreErrorDetail", { error: errorDetail(failure) }), "error");
    return false;
  } finally {
    documents.update(documentId, { replacing: false });
    release();
  }
}

export async function deleteVersion(deps: Pick<HistoryDeps, "platform">, version: VersionRow): Promise<boolean> {
  const message = translate("viewer.deleteHistoryWarning", { date: versionDate(version.createdAt), reason: reasonText(version.reason) });
  if (!(await confirmDialog(translate("viewer.deleteHistoryConfirm"), message, "viewer.deleteAction"))) return false;
  try {
    await deps.platform.deleteVersion(version.id);
    return true;
  } catch (failure) {
    showToast(translate("viewer.deleteErrorDetail", { error: errorDetail(failure) }), "error");
    return false;
  }
}
