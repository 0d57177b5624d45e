// The texts the back end can ask for: every key its sources send (error keys, the window registry's,
// the DocuWorks conversion's warnings) has a text in every language, and so has every key a screen of
// the front end names.
import { describe, expect, test } from "vitest";
import { dictionaries, LOCALES } from "./index";

const backEnd = import.meta.glob(["../../../../src/**/*.{cpp,hpp}", "!../../../../src/**/*_test.cpp", "!../../../../src/**/*_bench.cpp", "!../../../../src/testing/**"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const frontEnd = import.meta.glob(["../../**/*.{ts,tsx}", "!../../**/*.test.{ts,tsx}", "!../../testing/**"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const families = [...new Set(Object.keys(dictionaries.ja).map((key) => key.slice(0, key.indexOf("."))))];
const keyLiteral = new RegExp(`"((?:${families.join("|")})\\.[A-Za-z0-9_.]*[A-Za-z0-9_])"`, "g");

function literalKeys(sources: Record<string, string>): Set<string> {
  const keys = new Set<string>();
  for (const text of Object.values(sources)) for (const [, key] of text.matchAll(keyLiteral)) keys.add(key);
  return keys;
}

// A conversion warning is named by its last part: new_warning_message("dpiReduced") sends the prefix
// constant followed by the name.
function warningKeys(): Set<string> {
  const all = Object.values(backEnd).join("\n");
  const prefix = /kWarningPrefix = "([^"]+)"/.exec(all)?.[1];
  expect(prefix, "the warnings' key prefix").toBeTruthy();
  const keys = new Set<string>();
  for (const [, args] of all.matchAll(/new_warning_message\(([^;]*?)\)/g)) {
    for (const [, name] of args.matchAll(/"([A-Za-z]+)"/g)) keys.add(prefix + name);
  }
  return keys;
}

const known = (key: string) => LOCALES.every((locale) => key in dictionaries[locale] || `${key}_one` in dictionaries[locale]);

describe("keys from the sources", () => {
  test("every key the back end can send has a text in ja, en and mn", () => {
    const keys = new Set([...literalKeys(backEnd), ...warningKeys()]);
    // The scan must see the back end at all: the error kinds and the registry's limit.
    expect(keys).toContain("native.error.general");
    expect(keys).toContain("windows.error.limit");
    expect(keys).toContain("native.docuworks.warning.dpiReduced");
    expect([...keys].filter((key) => !known(key))).toEqual([]);
  });

  test("every key a screen of the front end names has a text in ja, en and mn", () => {
    const keys = literalKeys(frontEnd);
    expect(keys.size).toBeGreaterThan(500);
    expect([...keys].filter((key) => !known(key))).toEqual([]);
  });
});
