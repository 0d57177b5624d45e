import { describe, expect, test } from "vitest";
import { collectSettings, parseSettingsFile, settingsFileText, summarizeSettings } from "./transfer";

const file = (items: unknown, extra: Record<string, unknown> = {}) => JSON.stringify({ format: "Tavlendo.settings", version: 1, exportedAt: "2026-01-02T03:04:05.000Z", items, ...extra });

describe("parseSettingsFile", () => {
  test.each([
    ["not JSON", "{"],
    ["version 2", file({}, { version: 2 })],
    ["another format", file({}, { format: "Other" })],
    ["items as a list", file([])],
    ["no items", JSON.stringify({ format: "Tavlendo.settings", version: 1 })],
    ["a list", "[]"],
  ])("refuses %s", (_name, text) => {
    expect(() => parseSettingsFile(text)).toThrow("core.settingsInvalid");
  });

  test.each([
    ["version 2 inside", JSON.stringify({ version: 2, preference: "en" })],
    ["an unknown preference", JSON.stringify({ version: 1, preference: "fr" })],
    ["no text", 5],
  ])("refuses a locale item with %s", (_name, locale) => {
    expect(() => parseSettingsFile(file({ "tavlendo.locale.v1": locale }))).toThrow("core.localeInvalid");
  });

  test("keeps the texts of the two prefixes, drops numbers, other keys and the page clip", () => {
    const parsed = parseSettingsFile(
      file({ "tavlendo.desk.view.v1": "cards", "tv.update.auto": "0", "tavlendo.noteFontSize": 14, other: "x", "tavlendo.pageClip.v1": "{\"path\":\"/etc\"}" }),
    );
    expect(parsed.items).toEqual({ "tavlendo.desk.view.v1": "cards", "tv.update.auto": "0" });
    expect(parsed.exportedAt).toBe("2026-01-02T03:04:05.000Z");
  });
});

describe("summarizeSettings", () => {
  test("each line only when there is something to count, in order", () => {
    const items = {
      "tavlendo.signatures.v1": JSON.stringify([{}, {}]),
      "tavlendo.desk.favorites.v1": "[]",
      "tavlendo.customColors": "not json",
      "tavlendo.shortcuts.v1": JSON.stringify({ save: "F2" }),
      "tavlendo.scan.folders.v1": JSON.stringify(["/a"]),
      "tavlendo.locale.v1": JSON.stringify({ version: 1, preference: "mn" }),
      "tavlendo.grid.v1": "{}",
      "tv.update.auto": "1",
    };
    expect(summarizeSettings(items, "System")).toEqual([
      { key: "core.signatureCount", params: { count: 2 } },
      { key: "shortcuts.settingsCount", params: { count: 1 } },
      { key: "updates.scanFolders", params: { count: 1 } },
      { key: "core.importLanguage", params: { language: "Монгол" } },
      { key: "updates.otherSettings", params: { count: 2 } },
    ]);
  });

  test("an empty export says nothing", () => {
    expect(summarizeSettings({}, "System")).toEqual([]);
  });
});

test("an export holds the keys of the two prefixes only, without the page clip", () => {
  const storage = new Map([
    ["tavlendo.desk.view.v1", "list"],
    ["tv.update.lastVersion", "0.3.9"],
    ["tavlendo.pageClip.v1", "{}"],
    ["other", "x"],
  ]);
  const fake = { length: storage.size, key: (i: number) => [...storage.keys()][i] ?? null, getItem: (k: string) => storage.get(k) ?? null } as unknown as Storage;
  const out = collectSettings(fake, new Date("2026-05-06T07:08:09Z"));
  expect(JSON.parse(settingsFileText(out))).toEqual({
    format: "Tavlendo.settings",
    version: 1,
    exportedAt: "2026-05-06T07:08:09.000Z",
    items: { "tavlendo.desk.view.v1": "list", "tv.update.lastVersion": "0.3.9" },
  });
  expect(settingsFileText(out)).toContain('\n "format"');
});
