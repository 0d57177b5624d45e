import { describe, expect, test, vi } from "vitest";
import { createDesktopAdapter, readFirstPage } from "./desktop";
import type { Invoker } from "./invoke";

function fakeInvoker(answers: Record<string, unknown>) {
  const calls: { name: string; args: unknown; headers?: Record<string, string> }[] = [];
  const invoker: Invoker = {
    call: vi.fn(async (name: string, args?: unknown) => {
      calls.push({ name, args });
      return answers[name] as never;
    }),
    callRaw: vi.fn(async (name: string, _body: unknown, headers?: Record<string, string>) => {
      calls.push({ name, args: null, headers });
      return answers[name] as never;
    }),
  };
  return { invoker, calls };
}

describe("the desktop adapter", () => {
  test.each([
    ["/home/u/out", "/home/u/out.pdf"],
    ["/home/u/OUT.PDF", "/home/u/OUT.PDF"],
    [null, null],
  ])("pickSavePath answers %s as %s", async (chosen, expected) => {
    const { invoker, calls } = fakeInvoker({ "plugin:dialog|save": chosen });
    expect(await createDesktopAdapter(invoker).pickSavePath("/home/u/docs/", "a.pdf")).toBe(expected);
    expect(calls[0].args).toEqual({ options: { defaultPath: "/home/u/docs/a.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] } });
  });

  test("a file dialog answers a path, a list or nothing", async () => {
    for (const [answer, expected] of [[null, []], ["/a.pdf", ["/a.pdf"]], [["/a.pdf", "/b.pdf"], ["/a.pdf", "/b.pdf"]]] as const) {
      const { invoker } = fakeInvoker({ "plugin:dialog|open": answer });
      expect(await createDesktopAdapter(invoker).pickPdfPaths(false)).toEqual(expected);
    }
  });

  test("pickPdfPaths offers a combined filter first, then one per kind", async () => {
    const { invoker, calls } = fakeInvoker({ "plugin:dialog|open": null });
    await createDesktopAdapter(invoker).pickPdfPaths(true);
    const filters = (calls[0].args as { options: { filters: { name: string; extensions: string[] }[] } }).options.filters;
    expect(filters.map((f) => f.name)).toEqual(["PDF・DocuWorks・画像", "PDF", "DocuWorks", "画像ファイル"]);
    expect(filters[0].extensions).toEqual(expect.arrayContaining(["pdf", "xdw", "xbd", "png", "heic"]));
  });

  test("docuworksConvert converts, then fetches the job output once by its token", async () => {
    const report = { pages: 2, annotationsConverted: 0, annotationsSkipped: 0, warnings: [], warningMessages: [], hadText: false };
    const { invoker, calls } = fakeInvoker({ docuworks_convert: { token: "t-1", report }, take_job_output: new Uint8Array([37]) });
    expect(await createDesktopAdapter(invoker).docuworksConvert("/docs/a b.xdw")).toEqual({ bytes: new Uint8Array([37]), report });
    expect(calls.map((c) => [c.name, c.args])).toEqual([
      ["docuworks_convert", { path: "/docs/a b.xdw" }],
      ["take_job_output", { token: "t-1" }],
    ]);
  });

  test("restoreVersion sends the open document's password for the page-count check", async () => {
    const { invoker, calls } = fakeInvoker({ restore_version: { pageCount: 2 } });
    const adapter = createDesktopAdapter(invoker);
    await adapter.restoreVersion("v1", "pw");
    await adapter.restoreVersion("v2");
    expect(calls.map((c) => [c.name, c.args])).toEqual([
      ["restore_version", { id: "v1", password: "pw" }],
      ["restore_version", { id: "v2", password: null }],
    ]);
  });

  test("checkUpdate answers null without a call", async () => {
    const { invoker, calls } = fakeInvoker({});
    expect(await createDesktopAdapter(invoker).checkUpdate()).toBeNull();
    expect(calls).toEqual([]);
  });

  test("take_handoff answers are split; an empty answer is no hand-off", async () => {
    const { invoker } = fakeInvoker({ take_handoff: null });
    expect(await createDesktopAdapter(invoker).takeHandoff()).toBeNull();
  });

  test("fontsPresent answers all false on any error", async () => {
    const invoker: Invoker = { call: async () => Promise.reject(new Error("x")), callRaw: async () => null as never };
    expect(await createDesktopAdapter(invoker).fontsPresent(["a.ttf", "b.ttf"])).toEqual([false, false]);
  });

  test("onOpenFiles drains once at once and on every event, and stops after unsubscribing", async () => {
    const { invoker, calls } = fakeInvoker({ startup_files: ["/a.pdf"] });
    const handler = vi.fn();
    const stop = createDesktopAdapter(invoker).onOpenFiles(handler);
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(1));
    window.dispatchEvent(new CustomEvent("open-files", { detail: null }));
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(2));
    window.dispatchEvent(new CustomEvent("open-files", { detail: null }));
    stop();
    await Promise.resolve();
    await Promise.resolve();
    expect(handler).toHaveBeenCalledTimes(2);
    expect(calls.filter((c) => c.name === "startup_files")).toHaveLength(3);
  });

  test("drops keep PDF, DocuWorks and image paths", () => {
    const { invoker } = fakeInvoker({});
    const handler = vi.fn();
    const stop = createDesktopAdapter(invoker).onFileDrop(handler);
    window.dispatchEvent(new CustomEvent("tv-drag-drop", { detail: { type: "drop", paths: ["/a.PDF", "/n.txt", "/s.tif"], position: { x: 1, y: 2 } } }));
    window.dispatchEvent(new CustomEvent("tv-drag-drop", { detail: { type: "over", paths: ["/b.pdf"] } }));
    stop();
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith([{ kind: "path", path: "/a.PDF" }, { kind: "path", path: "/s.tif" }]);
  });

  test("the close request is asked for, and ended with destroy", async () => {
    const { invoker, calls } = fakeInvoker({});
    const adapter = createDesktopAdapter(invoker);
    const handler = vi.fn();
    const stop = adapter.onCloseRequested(handler);
    window.dispatchEvent(new CustomEvent("tv-close-requested", { detail: null }));
    await adapter.destroyWindow();
    stop();
    expect(handler).toHaveBeenCalledTimes(1);
    expect(calls.map((c) => [c.name, c.args])).toEqual([
      ["plugin:event|listen", { event: "tv-close-requested" }],
      ["plugin:window|destroy", undefined],
      ["plugin:event|unlisten", { event: "tv-close-requested" }],
    ]);
  });

  test("ocr listens for progress only while the run lasts", async () => {
    const { invoker } = fakeInvoker({ ocr_document: { token: "t", report: { totalWords: 3 } }, take_job_output: new Uint8Array([1]) });
    const progress = vi.fn();
    const adapter = createDesktopAdapter(invoker);
    const run = adapter.ocr(new Uint8Array([0]), { language: "ja", force: false, password: null }, progress);
    window.dispatchEvent(new CustomEvent("ocr-progress", { detail: { done: 1, total: 2 } }));
    expect(await run).toEqual({ bytes: new Uint8Array([1]), report: { totalWords: 3 } });
    window.dispatchEvent(new CustomEvent("ocr-progress", { detail: { done: 2, total: 2 } }));
    expect(progress.mock.calls).toEqual([[{ done: 1, total: 2 }]]);
  });
});

describe("the back end's drawing of page 1", () => {
  const header = { pageCount: 2, scale: 0.5, pageWidth: 4, pageHeight: 2, pageRotation: 0, maxWidth: 4, maxHeight: 8, totalHeight: 10, pixelWidth: 2, pixelHeight: 1 };
  function answer(json: string, pixels: number[]): Uint8Array {
    const text = new TextEncoder().encode(json);
    const out = new Uint8Array(4 + text.length + pixels.length);
    new DataView(out.buffer).setUint32(0, text.length, true);
    out.set(text, 4);
    out.set(pixels, 4 + text.length);
    return out;
  }

  test("reads the header and the pixels after it", () => {
    const picture = readFirstPage(answer(JSON.stringify(header), [1, 2, 3, 255, 4, 5, 6, 255]));
    expect(picture).toMatchObject(header);
    expect([...picture.rgba]).toEqual([1, 2, 3, 255, 4, 5, 6, 255]);
  });

  test.each([
    { name: "shorter than its length", bytes: new Uint8Array([1, 0]) },
    { name: "a header longer than the answer", bytes: answer(JSON.stringify(header), []).subarray(0, 20) },
    { name: "pixels missing", bytes: answer(JSON.stringify(header), [1, 2, 3, 255]) },
  ])("refuses an answer $name", ({ bytes }) => {
    expect(() => readFirstPage(bytes)).toThrow(/malformed/);
  });
});
