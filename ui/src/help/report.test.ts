import { describe, expect, test, vi } from "vitest";
import { i18n, translate } from "../i18n/i18n";
import { buildReportText, canSend, environmentText, postReport, REPORT_KINDS, reportFileName, ReportRefused, type ReportInput } from "./report";

const base: ReportInput = {
  kind: REPORT_KINDS[0],
  version: "1.2.3",
  environment: "Linux（x86_64）",
  documents: 2,
  date: "2026/12/18 9:00",
  doing: "  保存した \n",
  happened: "",
  reply: "",
  log: null,
};

function inLocale<T>(lng: string, f: () => T): T {
  const before = i18n.language;
  void i18n.changeLanguage(lng);
  try {
    return f();
  } finally {
    void i18n.changeLanguage(before);
  }
}

describe("buildReportText", () => {
  test.each([
    {
      lng: "ja",
      input: base,
      text: "【Tavlendo 不具合の報告】\n種類：不具合\n版：1.2.3\n環境：Linux（x86_64）\n開いている文書：2 件\n日時：2026/12/18 9:00\n\n■ 何をしていたか（操作の手順）\n保存した\n\n■ 何が起きたか（表示されたメッセージ）\n（未記入）",
    },
    {
      lng: "en",
      input: { ...base, version: null, reply: " me@example.org ", log: "" },
      text: "[Tavlendo issue report]\nType: Issue\nVersion: unknown\nEnvironment: Linux（x86_64）\nOpen documents: 2\nDate: 2026/12/18 9:00\n\n■ Steps you were taking\n保存した\n\n■ What happened (including messages shown)\n(not entered)\n\n■ Reply contact\nme@example.org\n\n■ Recent log (80 lines; user folder replaced with %USERPROFILE%)\n(no log entries)",
    },
    {
      lng: "en",
      input: { ...base, kind: REPORT_KINDS[2], log: "line 1\n%USERPROFILE%/x\n" },
      tail: "■ Recent log (80 lines; user folder replaced with %USERPROFILE%)\nline 1\n%USERPROFILE%/x",
      type: "Type: Other",
    },
  ])("$lng", ({ lng, input, text, tail, type }) => {
    const out = inLocale(lng, () => buildReportText(translate, input));
    if (text) expect(out).toBe(text);
    if (tail) expect(out.endsWith(tail)).toBe(true);
    if (type) expect(out.split("\n")[1]).toBe(type);
  });
});

test.each([
  { ua: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", platform: "Linux x86_64", env: "Linux（x86_64）、Screen 1920×1080 (scale 125%)" },
  { ua: "Mozilla/5.0 (X11; Ubuntu)", platform: "Linux aarch64", env: "Linux（aarch64）、Screen 1920×1080 (scale 125%)" },
  { ua: "Mozilla/5.0", platform: "", env: "Linux、Screen 1920×1080 (scale 125%)" },
])("environment from $platform", ({ ua, platform, env }) => {
  expect(inLocale("en", () => environmentText(translate, ua, platform, { width: 1920, height: 1080, pixelRatio: 1.25 }))).toBe(env);
});

test.each([
  { text: "123456789", sending: false, ok: false },
  { text: "  123456789  ", sending: false, ok: false },
  { text: "1234567890", sending: false, ok: true },
  { text: "1234567890", sending: true, ok: false },
])("send allowed for $text while sending=$sending: $ok", ({ text, sending, ok }) => {
  expect(canSend(text, sending)).toBe(ok);
});

test("the file name carries the local date", () => {
  expect(reportFileName(new Date(2026, 0, 5, 23, 59))).toBe("Tavlendo_不具合の報告_2026-01-05.txt");
});

describe("postReport", () => {
  const payload = { app: "Tavlendo" as const, version: "1.0", kind: REPORT_KINDS[0].value, text: "the report", reply: "" };

  test("posts JSON as plain text, the kind in its fixed value", async () => {
    const fetcher = vi.fn(async () => new Response("{}", { status: 200 }));
    await postReport("https://tavlendo.app/api/tavlendo/report", payload, fetcher);
    expect(fetcher).toHaveBeenCalledWith("https://tavlendo.app/api/tavlendo/report", {
      method: "POST",
      headers: { "Content-Type": "text/plain;charset=UTF-8" },
      body: JSON.stringify({ app: "Tavlendo", version: "1.0", kind: "不具合", text: "the report", reply: "" }),
    });
  });

  test.each([
    { status: 429, key: "support.bug.rateLimited", params: {} },
    { status: 500, key: "support.bug.response", params: { status: 500 } },
    { status: 404, key: "support.bug.response", params: { status: 404 } },
  ])("status $status refuses with $key", async ({ status, key, params }) => {
    const error = await postReport("x", payload, async () => new Response("", { status })).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ReportRefused);
    expect(error).toMatchObject({ key, params });
  });
});
