// Export and import of the settings file, from the home screen's transfer row.
import { errorDetail } from "../documents/actions";
import type { ToastKind } from "../dialogs/dialogStore";
import { formatDate, formatList } from "../i18n/locale";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import { collectSettings, parseSettingsFile, SettingsFileError, settingsFileText, summarizeSettings } from "./transfer";

export interface TransferDeps {
  platform: Pick<PlatformAdapter, "exportSettingsFile" | "importSettingsFile">;
  storage: Storage;
  now(): Date;
  anyDirty(): boolean;
  confirmDialog(title: string, message: string, okLabel: string): Promise<boolean>;
  reload(): void;
  showToast(text: string, kind: ToastKind): void;
}

function localDay(date: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

function summaryTexts(items: Record<string, string>): string[] {
  return summarizeSettings(items, translate("core.system")).map((line) => translate(line.key, line.params));
}

export async function exportSettings(deps: TransferDeps): Promise<void> {
  try {
    const now = deps.now();
    const file = collectSettings(deps.storage, now);
    const written = await deps.platform.exportSettingsFile(translate("core.settingsFilename", { date: localDay(now) }), settingsFileText(file));
    if (!written) return;
    const lines = summaryTexts(file.items);
    deps.showToast(translate("core.exportDone", { details: lines.length > 0 ? formatList(lines) : translate("core.noSettings") }), "success");
  } catch (failure) {
    deps.showToast(translate("core.exportFailed", { error: errorDetail(failure) }), "error");
  }
}

export async function importSettings(deps: TransferDeps): Promise<void> {
  if (deps.anyDirty()) {
    deps.showToast(translate("core.importDirty"), "error");
    return;
  }
  try {
    const text = await deps.platform.importSettingsFile();
    if (text === null) return;
    const file = parseSettingsFile(text);
    const date = file.exportedAt ? formatDate(file.exportedAt) : translate("core.unknownDate");
    const details = summaryTexts(file.items).join("\n");
    if (!(await deps.confirmDialog(translate("core.importTitle"), translate("core.importBody", { date, details }), "core.importButton"))) return;
    for (const [key, value] of Object.entries(file.items)) deps.storage.setItem(key, value);
    deps.reload();
  } catch (failure) {
    const error = failure instanceof SettingsFileError ? translate(failure.key) : errorDetail(failure);
    deps.showToast(translate("core.importFailed", { error }), "error");
  }
}
