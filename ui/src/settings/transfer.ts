// The settings file: every preference of the page's storage written out, read back, checked and
// summarised before it is written into storage.

export const SETTINGS_FORMAT = "Tavlendo.settings";
export const SETTINGS_VERSION = 1;
export const LOCALE_KEY = "tavlendo.locale.v1";
// Points into this computer's jobs folder: never carried to another one, never taken from a file.
export const PAGE_CLIP_KEY = "tavlendo.pageClip.v1";

export interface SettingsTransferFile {
  format: string;
  version: number;
  exportedAt: string;
  items: Record<string, string>;
}

export type SummaryLine = { key: string; params: Record<string, unknown> };

export class SettingsFileError extends Error {
  constructor(readonly key: "core.settingsInvalid" | "core.localeInvalid") {
    super(key);
    this.name = "SettingsFileError";
  }
}

export function isSettingsKey(key: string): boolean {
  return (key.startsWith("tavlendo.") || key.startsWith("tv.")) && key !== PAGE_CLIP_KEY;
}

const PREFERENCES = ["system", "ja", "en", "mn"];

// The preference of a stored locale value, or null when the value is not a valid one.
export function storedLocalePreference(text: string): string | null {
  try {
    const value: unknown = JSON.parse(text);
    if (!value || typeof value !== "object" || Array.isArray(value)) return null;
    const { version, preference } = value as { version?: unknown; preference?: unknown };
    return version === 1 && typeof preference === "string" && PREFERENCES.includes(preference) ? preference : null;
  } catch {
    return null;
  }
}

export function collectSettings(storage: Storage, now: Date): SettingsTransferFile {
  const items: Record<string, string> = {};
  for (let i = 0; i < storage.length; i++) {
    const key = storage.key(i);
    if (key === null || !isSettingsKey(key)) continue;
    let value = "";
    try {
      value = storage.getItem(key) ?? "";
    } catch {
      value = "";
    }
    items[key] = value;
  }
  return { format: SETTINGS_FORMAT, version: SETTINGS_VERSION, exportedAt: now.toISOString(), items };
}

export function settingsFileText(file: SettingsTransferFile): string {
  return JSON.stringify(file, null, 1);
}

export function parseSettingsFile(text: string): SettingsTransferFile {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new SettingsFileError("core.settingsInvalid");
  }
  const file = value as Partial<Record<keyof SettingsTransferFile, unknown>> | null;
  if (!file || typeof file !== "object" || Array.isArray(file)) throw new SettingsFileError("core.settingsInvalid");
  if (file.format !== SETTINGS_FORMAT || file.version !== SETTINGS_VERSION) throw new SettingsFileError("core.settingsInvalid");
  if (!file.items || typeof file.items !== "object" || Array.isArray(file.items)) throw new SettingsFileError("core.settingsInvalid");
  const raw = file.items as Record<string, unknown>;
  if (Object.prototype.hasOwnProperty.call(raw, LOCALE_KEY)) {
    const locale = raw[LOCALE_KEY];
    if (typeof locale !== "string" || storedLocalePreference(locale) === null) throw new SettingsFileError("core.localeInvalid");
  }
  const items: Record<string, string> = {};
  for (const [key, item] of Object.entries(raw)) {
    if (isSettingsKey(key) && typeof item === "string") items[key] = item;
  }
  return { format: SETTINGS_FORMAT, version: SETTINGS_VERSION, exportedAt: typeof file.exportedAt === "string" ? file.exportedAt : "", items };
}

function listLength(text: string | undefined): number | null {
  if (text === undefined) return null;
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.length : null;
  } catch {
    return null;
  }
}

function objectSize(text: string | undefined): number | null {
  if (text === undefined) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === "object" && !Array.isArray(value) ? Object.keys(value).length : null;
  } catch {
    return null;
  }
}

const LANGUAGE_NAMES: Record<string, string> = { ja: "日本語", en: "English", mn: "Монгол" };

// The lines that tell the user what a file holds; `systemLabel` names the "system" preference.
export function summarizeSettings(items: Record<string, string>, systemLabel: string): SummaryLine[] {
  const lines: SummaryLine[] = [];
  const counted = (key: string, count: number | null, keys: string[]) => {
    if (count !== null && count > 0) lines.push({ key, params: { count } });
    keys.forEach((k) => known.add(k));
  };
  const known = new Set<string>();
  counted("core.signatureCount", listLength(items["tavlendo.signatures.v1"]), ["tavlendo.signatures.v1"]);
  counted("core.favoriteCount", listLength(items["tavlendo.desk.favorites.v1"]), ["tavlendo.desk.favorites.v1"]);
  counted("core.colorCount", listLength(items["tavlendo.customColors"]), ["tavlendo.customColors"]);
  counted("shortcuts.settingsCount", objectSize(items["tavlendo.shortcuts.v1"]), ["tavlendo.shortcuts.v1"]);
  counted("updates.scanFolders", listLength(items["tavlendo.scan.folders.v1"]), ["tavlendo.scan.folders.v1"]);
  const locale = items[LOCALE_KEY];
  known.add(LOCALE_KEY);
  const preference = locale === undefined ? null : storedLocalePreference(locale);
  if (preference !== null) lines.push({ key: "core.importLanguage", params: { language: preference === "system" ? systemLabel : LANGUAGE_NAMES[preference] } });
  const others = Object.keys(items).filter((k) => !known.has(k)).length;
  if (others > 0) lines.push({ key: "updates.otherSettings", params: { count: others } });
  return lines;
}
