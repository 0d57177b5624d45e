// Start of the page: storage, languages and the locale state, then the React root.
import { startLocale, type KeyValueStorage } from "../i18n/locale";
import { LOCALE_STORAGE_KEY } from "../i18n/locale";
import type { PlatformAdapter } from "../platform/types";

export const LOCALE_BOOTSTRAP_TIMEOUT_MS = 2_000;

export function withTimeout<T>(promise: Promise<T>, ms: number, message: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expiry = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([promise, expiry]).finally(() => clearTimeout(timer));
}

function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function browserLanguages(): string[] {
  const list = typeof navigator !== "undefined" ? navigator.languages : undefined;
  return list && list.length > 0 ? [...list] : ["en"];
}

// In the preview a profile exists when the storage holds any of our keys other than the locale's.
export function previewHasProfile(storage: Storage | null): boolean {
  if (!storage) return false;
  try {
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key && key !== LOCALE_STORAGE_KEY && (key.startsWith("tavlendo.") || key.startsWith("tv."))) return true;
    }
  } catch {
    return false;
  }
  return false;
}

export async function startPageLocale(platform: PlatformAdapter): Promise<void> {
  const storage = pageStorage();
  const languages = browserLanguages();
  const keyValue: KeyValueStorage | null = storage;
  if (platform.kind !== "desktop") {
    startLocale({ storage: keyValue, languages, existingProfile: previewHasProfile(storage) });
    return;
  }
  let existingProfile = true;
  let preferred: string[] = languages;
  try {
    const answer = await withTimeout(platform.localeBootstrap(), LOCALE_BOOTSTRAP_TIMEOUT_MS, "locale bootstrap timeout");
    if (typeof answer?.existingProfile === "boolean") existingProfile = answer.existingProfile;
    const list = answer?.preferredLanguages;
    if (Array.isArray(list) && list.length > 0 && list.every((l) => typeof l === "string")) preferred = list as string[];
  } catch (failure) {
    console.warn("locale bootstrap failed; using the defaults", failure);
  }
  startLocale({ storage: keyValue, languages: preferred, existingProfile, setNativeLocale: (locale) => platform.setUiLocale(locale) });
}
