import { afterAll, describe, expect, test } from "vitest";
import { setTranslationLocale, translate } from "../i18n";
import { translateNativeMessage } from "../native";
import { dictionaries, dictionaryModules, LOCALES } from "./index";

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

  test("each key is written in one module only", () => {
    const owners = new Map<string, string[]>();
    for (const [name, rows] of Object.entries(dictionaryModules)) {
      for (const key of Object.keys(rows)) owners.set(key, [...(owners.get(key) ?? []), name]);
    }
    expect(Object.fromEntries([...owners].filter(([, names]) => names.length > 1))).toEqual({});
  });
});

describe("counts in English", () => {
  afterAll(() => setTranslationLocale("ja"));

  // Every number of a text set to one (limits are fixed numbers above one): no English text may then
  // read "1 pages".
  const countedNoun = /\b1 (?:\w+ )?(?:pages|files|annotations|images|lines|measurements|words|minutes|items|documents|windows|characters|folders|signatures)\b/;

  test("one of anything never reads as plural", () => {
    setTranslationLocale("en");
    const bases = new Set(Object.keys(dictionaries.en).map((key) => key.replace(/_(one|other)$/, "")));
    const wrong: string[] = [];
    for (const key of bases) {
      const names = [...(dictionaries.en[key] ?? dictionaries.en[`${key}_other`]).matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]);
      const params = Object.fromEntries(names.map((name) => [name, name === "max" || name === "min" ? 10 : 1]));
      const text = translate(key, params);
      if (countedNoun.test(text)) wrong.push(`${key}: ${text}`);
    }
    expect(wrong).toEqual([]);
  });

  test.each([
    ["viewer.pagesSaved", { count: 1, name: "a.pdf" }, "Saved 1 page to a.pdf", "Saved 2 pages to a.pdf"],
    ["viewer.filesSplit", { count: 1 }, "Split into 1 file", "Split into 2 files"],
    ["company038.removedPages", { count: 1 }, "Removed 1 page", "Removed 2 pages"],
    ["support.documents.skipped", { count: 1 }, "1 annotation could not be converted", "2 annotations could not be converted"],
  ])("%s with one and with two", (key, params, one, two) => {
    setTranslationLocale("en");
    expect([translate(key, params), translate(key, { ...params, count: 2 })]).toEqual([one, two]);
    setTranslationLocale("ja");
    expect(translate(key, params)).toBe(translate(key, { ...params, count: 1 }));
    expect(translate(key, params)).not.toBe(key);
  });
});

describe("the DocuWorks conversion's warnings", () => {
  afterAll(() => setTranslationLocale("ja"));

  // The parameters each warning is sent with.
  const warnings: Record<string, string[]> = {
    openReadOnly: ["detail"],
    hideAnnotationsFailed: ["detail"],
    annotationsFlattened: [],
    textLost: ["pages"],
    signaturesNotTransferred: ["signatures"],
    hiddenAnnotationsShown: [],
    dpiReduced: ["dpi", "page"],
    jpegFallback: ["detail", "page"],
    dimensionsAdjusted: ["height", "page", "sourceHeight", "sourceWidth", "width"],
    annotationRasterFailed: ["detail", "page"],
    freeTextAppearanceFailed: ["detail"],
    sourceChanged: [],
    unsupportedLink: ["caption", "page", "target"],
    unsupportedLinkInternal: ["caption", "page"],
  };

  test.each(Object.entries(warnings))("%s shows every parameter it is sent with", (name, params) => {
    for (const locale of LOCALES) {
      const text = dictionaries[locale][`native.docuworks.warning.${name}`];
      expect([...new Set([...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]))].sort(), locale).toEqual(params);
    }
  });

  test("a link's page and target reach the toast's line", () => {
    setTranslationLocale("en");
    const line = translateNativeMessage("native.docuworks.warning.unsupportedLink", { page: 3, caption: "Plan", target: "file:///x" }, "fallback");
    expect(line).toBe("Page 3: the target of the link “Plan” (file:///x) cannot be a PDF link; only its look was kept");
    expect(translateNativeMessage("native.docuworks.warning.dpiReduced", { page: 2, dpi: 299 }, "fallback")).toBe("Page 2: large page, written at 299 dpi");
  });
});
