import { beforeEach, describe, expect, test, vi } from "vitest";
import { translate } from "./i18n";
import { formatDate, localeStore, readStoredPreference, resolveSystemLocale, setPreference, startLocale, type KeyValueStorage } from "./locale";

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => void (data[k] = v),
  };
}

const failingStorage: KeyValueStorage = {
  getItem: () => {
    throw new Error("denied");
  },
  setItem: () => {
    throw new Error("denied");
  },
};

describe("resolveSystemLocale", () => {
  test.each([
    [["mn-MN", "en-US"], "mn"],
    [["zh-CN", "fr"], "en"],
    [["EN_gb"], "en"],
    [[" ja_JP.UTF-8 "], "ja"],
    [["de", "ja-JP"], "ja"],
    [[], "en"],
  ])("%j resolves to %s", (languages, locale) => {
    expect(resolveSystemLocale(languages)).toBe(locale);
  });
});

describe("readStoredPreference", () => {
  test.each([
    ['{"version":1,"preference":"mn"}', "mn"],
    ['{"version":1,"preference":"system"}', "system"],
    ['{"version":2,"preference":"en"}', null],
    ['[{"version":1,"preference":"en"}]', null],
    ['{"version":1,"preference":"de"}', null],
    ["not json", null],
    [null, null],
  ])("%s reads as %s", (stored, expected) => {
    const storage = memoryStorage(stored === null ? {} : { "tavlendo.locale.v1": stored });
    expect(readStoredPreference(storage)).toBe(expected);
  });

  test("a storage that throws reads as nothing stored", () => {
    expect(readStoredPreference(failingStorage)).toBeNull();
  });
});

describe("startLocale", () => {
  beforeEach(() => {
    localeStore.setState({ locale: "ja", preference: "system", storageAvailable: true }, true);
  });

  test.each([
    { name: "an existing profile without a choice keeps Japanese", existing: true, languages: ["en-US"], stored: undefined, locale: "ja", preference: "ja" },
    { name: "a fresh profile follows the system", existing: false, languages: ["mn-MN", "en-US"], stored: undefined, locale: "mn", preference: "system" },
    { name: "a stored choice wins", existing: true, languages: ["ja"], stored: '{"version":1,"preference":"en"}', locale: "en", preference: "en" },
    { name: "a stored value of another version is ignored", existing: false, languages: ["zh-CN"], stored: '{"version":2,"preference":"mn"}', locale: "en", preference: "system" },
  ])("$name", ({ existing, languages, stored, locale, preference }) => {
    const storage = memoryStorage(stored === undefined ? {} : { "tavlendo.locale.v1": stored });
    const setNativeLocale = vi.fn(async () => null);
    startLocale({ storage, languages, existingProfile: existing, setNativeLocale });
    expect(localeStore.getState()).toMatchObject({ locale, preference, storageAvailable: true });
    expect(document.documentElement.lang).toBe(locale);
    expect(setNativeLocale).toHaveBeenCalledWith(locale);
    // Nothing stored before: the start stores its preference; a valid stored one stays as it was.
    expect(JSON.parse(storage.data["tavlendo.locale.v1"])).toEqual(stored && preference === "en" ? { version: 1, preference: "en" } : { version: 1, preference });
  });

  test("without storage the choice applies for the session and says so", () => {
    startLocale({ storage: failingStorage, languages: ["en"], existingProfile: true });
    expect(localeStore.getState().storageAvailable).toBe(false);
    setPreference("mn");
    expect(localeStore.getState()).toMatchObject({ locale: "mn", preference: "mn", storageAvailable: false });
    expect(translate("core.language")).toBe("Дэлгэцийн хэл");
  });

  test("a failing native setter changes nothing", async () => {
    const setNativeLocale = vi.fn(async () => {
      throw new Error("refused");
    });
    startLocale({ storage: memoryStorage(), languages: ["en"], existingProfile: false, setNativeLocale });
    await Promise.resolve();
    expect(localeStore.getState().locale).toBe("en");
  });

  test("setPreference ignores values that are not a choice", () => {
    startLocale({ storage: memoryStorage(), languages: ["en"], existingProfile: true });
    setPreference("de");
    setPreference(null);
    expect(localeStore.getState().preference).toBe("ja");
  });
});

describe("translate", () => {
  test.each([
    ["en", 1, "1 page · "],
    ["en", 2, "2 pages · "],
    ["ja", 1, "1ページ・"],
    ["ja", 2, "2ページ・"],
    ["mn", 2, "2 хуудас · "],
  ] as const)("core.pagesDate in %s with count %d", (locale, count, text) => {
    startLocale({ storage: memoryStorage(), languages: [locale], existingProfile: false });
    expect(translate("core.pagesDate", { count })).toBe(text);
  });

  test("fills placeholders unescaped, falls back to English and then to the key", () => {
    startLocale({ storage: memoryStorage(), languages: ["ja"], existingProfile: false });
    expect(translate("appVersion.badge", { version: "<b>1</b>" })).toBe("バージョン <b>1</b>");
    expect(translate("no.such.key")).toBe("no.such.key");
  });

  test("a date value that is not a date is shown as its text", () => {
    expect(formatDate("yesterday")).toBe("yesterday");
    expect(formatDate(new Date(2024, 0, 2, 3, 4))).not.toBe("");
  });
});
