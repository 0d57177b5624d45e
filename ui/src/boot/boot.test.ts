import { afterEach, describe, expect, test, vi } from "vitest";
import { localeStore } from "../i18n/locale";
import type { LocaleBootstrap, PlatformAdapter } from "../platform/types";
import { LOCALE_BOOTSTRAP_TIMEOUT_MS, previewHasProfile, startPageLocale } from "./boot";

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

function desktop(bootstrap: () => Promise<LocaleBootstrap>) {
  const setUiLocale = vi.fn(async () => undefined);
  return { platform: { kind: "desktop", localeBootstrap: bootstrap, setUiLocale } as unknown as PlatformAdapter, setUiLocale };
}

describe("the page's locale start", () => {
  test.each([
    { name: "a fresh profile in Mongolian", answer: { existingProfile: false, preferredLanguages: ["mn-MN", "en-US"] }, locale: "mn" },
    { name: "an existing profile", answer: { existingProfile: true, preferredLanguages: ["en-US"] }, locale: "ja" },
    { name: "fields of the wrong type keep the defaults", answer: { existingProfile: "no", preferredLanguages: [] }, locale: "ja" },
  ])("$name", async ({ answer, locale }) => {
    const { platform, setUiLocale } = desktop(async () => answer);
    await startPageLocale(platform);
    expect(localeStore.getState().locale).toBe(locale);
    expect(setUiLocale).toHaveBeenCalledWith(locale);
  });

  test("a bootstrap that never answers blocks the page for 2 s at most", async () => {
    vi.useFakeTimers();
    const { platform } = desktop(() => new Promise(() => undefined));
    const started = startPageLocale(platform);
    await vi.advanceTimersByTimeAsync(LOCALE_BOOTSTRAP_TIMEOUT_MS);
    await started;
    expect(localeStore.getState().locale).toBe("ja");
  });

  test("in the preview a profile is any of our keys other than the locale's", () => {
    expect(previewHasProfile(localStorage)).toBe(false);
    localStorage.setItem("tavlendo.locale.v1", "{}");
    localStorage.setItem("other.key", "1");
    expect(previewHasProfile(localStorage)).toBe(false);
    localStorage.setItem("tv.something", "1");
    expect(previewHasProfile(localStorage)).toBe(true);
  });
});
