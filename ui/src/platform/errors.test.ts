import { beforeEach, describe, expect, test } from "vitest";
import { localeStore, startLocale } from "../i18n/locale";
import { translateNativeMessage } from "../i18n/native";
import { NativeError, toNativeError } from "./errors";

const memory = () => {
  const data: Record<string, string> = {};
  return { getItem: (k: string) => data[k] ?? null, setItem: (k: string, v: string) => void (data[k] = v) };
};

describe("translateNativeMessage", () => {
  beforeEach(() => startLocale({ storage: memory(), languages: ["en"], existingProfile: false }));

  test.each([
    { name: "a known key is translated with its params", key: "native.command.invalidPath", params: { path: "rel/a.pdf" }, text: "This path cannot be used: rel/a.pdf" },
    { name: "a missing key shows the back end's message", key: "native.no.such", params: {}, text: "バックエンドの文" },
    { name: "a key that is no text shows the back end's message", key: 42, params: {}, text: "バックエンドの文" },
    { name: "an object param is dropped", key: "native.command.headerMissing", params: { name: { x: 1 } }, text: "{{name}} is missing" },
    { name: "a NaN param is dropped", key: "native.pdf.qpdfTimeout", params: { minutes: NaN }, text: "qpdf did not finish within the time limit ({{minutes}} min)" },
    { name: "finite numbers pass", key: "native.save.pageCountMismatch", params: { expected: 3, actual: 2 }, text: "The page count does not match (expected 3, found 2)" },
  ])("$name", ({ key, params, text }) => {
    expect(translateNativeMessage(key, params, "バックエンドの文")).toBe(text);
  });

  test("a missing key keeps the Japanese message in every language", () => {
    for (const lang of ["ja", "en", "mn"]) {
      startLocale({ storage: memory(), languages: [lang], existingProfile: false });
      expect(new NativeError("io", "ファイル操作エラー: x", "native.io.unknownKey").message).toBe("ファイル操作エラー: x");
    }
  });
});

describe("toNativeError", () => {
  beforeEach(() => startLocale({ storage: memory(), languages: ["en"], existingProfile: false }));

  test.each([
    {
      name: "an error payload",
      input: { code: "permission", message: "ファイル操作エラー: denied", messageKey: "native.error.permission", messageParams: {} },
      out: { code: "permission", messageKey: "native.error.permission", message: "Access to the file is not permitted" },
    },
    { name: "a payload without a key", input: { code: "general", message: "text" }, out: { code: "general", messageKey: undefined, message: "text" } },
    { name: "the shell's refusal text", input: "command nope not found", out: { code: "general", messageKey: undefined, message: "command nope not found" } },
    { name: "a thrown Error", input: new TypeError("Load failed"), out: { code: "general", messageKey: undefined, message: "Load failed" } },
    { name: "null", input: null, out: { code: "general", messageKey: undefined, message: "null" } },
  ])("$name", ({ input, out }) => {
    const error = toNativeError(input);
    expect(error).toBeInstanceOf(NativeError);
    expect({ code: error.code, messageKey: error.messageKey, message: error.message }).toEqual(out);
  });

  test("the message follows the language in use", () => {
    const error = toNativeError({ code: "not_found", message: "見つかりません: a", messageKey: "native.error.notFound", messageParams: {} });
    expect(error.message).toBe("Not found");
    startLocale({ storage: memory(), languages: ["ja"], existingProfile: false });
    expect(localeStore.getState().locale).toBe("ja");
    expect(error.message).toBe("見つかりません");
  });
});
