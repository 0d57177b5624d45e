// The UI language of the page: the preference ("system" or a language), the locale in use, whether the
// choice could be stored, and its report to the back end.
import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { LOCALES, type Locale } from "./dictionaries";
import { setTranslationLocale } from "./i18n";

export type Preference = "system" | Locale;
export const PREFERENCES: readonly Preference[] = ["system", "ja", "en", "mn"];
export const LOCALE_STORAGE_KEY = "tavlendo.locale.v1";

export interface LocaleState {
  locale: Locale;
  preference: Preference;
  storageAvailable: boolean;
}

// Storage as far as the locale needs it (the page's localStorage, or a stand-in in tests).
export type KeyValueStorage = Pick<Storage, "getItem" | "setItem">;

export interface LocaleStart {
  storage: KeyValueStorage | null;
  languages: readonly string[];
  existingProfile: boolean;
  setNativeLocale?: (locale: Locale) => Promise<unknown>;
}

export const localeStore = createStore<LocaleState>(() => ({ locale: "ja", preference: "system", storageAvailable: true }));

let context: LocaleStart = { storage: null, languages: ["en"], existingProfile: true };

export function isPreference(value: unknown): value is Preference {
  return typeof value === "string" && (PREFERENCES as readonly string[]).includes(value);
}

// The first tag of the list whose primary part is one of our languages; "en" when none is.
export function resolveSystemLocale(languages: readonly string[]): Locale {
  for (const tag of languages) {
    const primary = String(tag).trim().toLowerCase().split(/[-_]/)[0];
    if ((LOCALES as readonly string[]).includes(primary)) return primary as Locale;
  }
  return "en";
}

// The stored preference, or null when nothing valid is stored (read errors included).
export function readStoredPreference(storage: KeyValueStorage | null): Preference | null {
  if (!storage) return null;
  try {
    const text = storage.getItem(LOCALE_STORAGE_KEY);
    if (text === null) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const record = value as Record<string, unknown>;
    return record.version === 1 && isPreference(record.preference) ? record.preference : null;
  } catch {
    return null;
  }
}

export function applyPreference(preference: Preference, persist: boolean): void {
  let storageAvailable = localeStore.getState().storageAvailable;
  if (persist) {
    storageAvailable = false;
    if (context.storage) {
      try {
        context.storage.setItem(LOCALE_STORAGE_KEY, JSON.stringify({ version: 1, preference }));
        storageAvailable = true;
      } catch {
        storageAvailable = false;
      }
    }
  }
  const locale = preference === "system" ? resolveSystemLocale(context.languages) : preference;
  setTranslationLocale(locale);
  if (typeof document !== "undefined") document.documentElement.lang = locale;
  localeStore.setState({ locale, preference, storageAvailable }, true);
  context.setNativeLocale?.(locale).catch(() => undefined);
}

export function startLocale(start: LocaleStart): void {
  context = start;
  const stored = readStoredPreference(start.storage);
  const preference: Preference = stored ?? (start.existingProfile ? "ja" : "system");
  applyPreference(preference, stored === null);
}

export function setPreference(preference: unknown): void {
  if (isPreference(preference)) applyPreference(preference, true);
}

export function useLocale(): LocaleState {
  return useStore(localeStore);
}

// Locale-aware formatting in the language in use.
export function formatDate(value: unknown, options?: Intl.DateTimeFormatOptions): string {
  const date = value instanceof Date ? value : new Date(value as string | number);
  if (Number.isNaN(date.getTime())) return String(value);
  return new Intl.DateTimeFormat(localeStore.getState().locale, options ?? { dateStyle: "short", timeStyle: "short" }).format(date);
}

export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return new Intl.NumberFormat(localeStore.getState().locale, options).format(value);
}

export function formatList(items: readonly string[]): string {
  return new Intl.ListFormat(localeStore.getState().locale, { style: "long", type: "conjunction" }).format(items);
}
