import { describe, expect, test } from "vitest";
import { dictionaries, LOCALES } from "./index";

describe("dictionaries", () => {
  test("the three languages have the same keys", () => {
    const keys = Object.keys(dictionaries.ja).sort();
    for (const locale of LOCALES) expect(Object.keys(dictionaries[locale]).sort()).toEqual(keys);
  });

  test("no text is empty", () => {
    for (const locale of LOCALES) {
      for (const [key, text] of Object.entries(dictionaries[locale])) expect(text.trim(), `${locale} ${key}`).not.toBe("");
    }
  });

  test("every back-end error key is present", () => {
    expect(Object.keys(dictionaries.ja).filter((k) => k.startsWith("native."))).toHaveLength(96);
  });

  test("placeholders agree between the languages", () => {
    const names = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
    for (const [key, ja] of Object.entries(dictionaries.ja)) {
      for (const locale of LOCALES) expect(names(dictionaries[locale][key]), `${locale} ${key}`).toEqual(names(ja));
    }
  });

  // Keys that only a build for another system shows (the back end here never answers them).
  const notShownHere = /windowsOnly$/i;

  test("no English text shown on Linux names Windows, Explorer, the Recycle Bin or WebView2", () => {
    for (const [key, text] of Object.entries(dictionaries.en)) {
      if (notShownHere.test(key)) continue;
      expect(text, key).not.toMatch(/Windows|Explorer|Recycle Bin|WebView2/);
    }
  });
});
