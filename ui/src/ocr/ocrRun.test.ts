import { beforeEach, describe, expect, test, vi } from "vitest";
import { answerDialog, dialogStore, showDialog, type DialogAnswer } from "../dialogs/dialogStore";
import type { DocumentRecord } from "../documents/documentStore";
import { replaceContent } from "../documents/replaceContent";
import { translate } from "../i18n/i18n";
import { NativeError } from "../platform/errors";
import { ocrRuns, requestOcrCancel, startOcr, type OcrRunDeps } from "./ocrRun";
import { OCR_LANGUAGE_KEY } from "./ocrText";
import type { OcrViewerPages } from "./runLocalOcr";

const HEADER = "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext";

function fakePages(textOnPage: boolean[]): OcrViewerPages {
  return {
    pageCount: textOnPage.length,
    page: () => ({ width: 100, height: 100, quarterTurns: 0 }),
    hasText: async (i) => textOnPage[i],
    render: async () => ({ png: new Blob([]), width: 100, height: 100 }),
  };
}

interface Setup {
  answer?: Partial<DialogAnswer>;
  installed?: string[];
  pages?: boolean[];
  words?: string[];
  onRecognise?: () => void;
}

function setup({ answer = {}, installed = ["ja-JP"], pages = [false], words = ["Hello"], onRecognise }: Setup = {}) {
  const record = { id: "d", password: null, editGeneration: 3 } as unknown as DocumentRecord;
  const storage = new Map<string, string>();
  const toasts: [string, string | undefined][] = [];
  const released = vi.fn();
  const dialogs: unknown[] = [];
  const appended: unknown[] = [];
  const reloaded: [Uint8Array, unknown][] = [];
  const ocr = vi.fn(async (_bytes: Uint8Array, _options: unknown, progress: (p: { done: number; total: number }) => void) => {
    progress({ done: 1, total: 1 });
    return { bytes: new Uint8Array([9]), report: { pages: [{ pageIndex: 0, skippedHasText: false, words: 2, chars: 4 }], totalWords: 2 } };
  });
  const deps: OcrRunDeps = {
    platform: { kind: "desktop", ocrLanguages: async () => installed, ocr },
    local: {
      createRecogniser: async () => ({
        recognize: async () => {
          onRecognise?.();
          return { tsv: [HEADER, ...words.map((w, i) => `5\t1\t1\t1\t1\t1\t${i * 20}\t0\t10\t10\t90\t${w}`)].join("\n"), rotateRadians: 0 };
        },
        terminate: async () => undefined,
      }),
      appendOcrText: async (bytes, list) => {
        appended.push(list);
        return new Uint8Array([...bytes, 1]);
      },
    },
    document: (id) => (id === "d" ? record : undefined),
    replaceContent: (id, work, changedKey) =>
      replaceContent(
        {
          documents: { get: (id) => (id === "d" ? record : undefined), guard: () => released },
          exportBytes: async () => ({ bytes: new Uint8Array([7]), editGeneration: 3, pageCount: pages.length }),
          reloadWith: async (_id, bytes, patch) => void reloaded.push([bytes, patch]),
        },
        id,
        work,
        changedKey,
      ),
    pages: () => fakePages(pages),
    storage: {
      getItem: (k: string) => storage.get(k) ?? null,
      setItem: (k: string, v: string) => void storage.set(k, v),
    } as unknown as Storage,
    showDialog: async (request) => {
      dialogs.push(request);
      return { choice: "run", input: "", selection: "en", ...answer };
    },
    showToast: (text, kind) => void toasts.push([text, kind]),
  };
  return { deps, record, storage, toasts, released, dialogs, appended, reloaded, ocr };
}

beforeEach(() => ocrRuns.setState({}, true));

describe("startOcr", () => {
  test("English in the page: words appended, the document reloaded unsaved, the toast counts them", async () => {
    const s = setup({ pages: [false, true], words: ["Hello", "paper"] });
    await startOcr("d", s.deps);
    expect(s.appended).toEqual([[{ pageIndex: 0, rotation: 0, words: expect.any(Array) }]]);
    expect(s.reloaded).toEqual([[new Uint8Array([7, 1]), { dirty: true }]]);
    expect(s.toasts).toEqual([[`${translate("core.ocrDone", { count: 1, words: 2 })}\n${translate("core.saveToApply")}`, "success"]]);
    expect(s.storage.get(OCR_LANGUAGE_KEY)).toBe("en");
    expect(s.released).toHaveBeenCalledOnce();
    expect(ocrRuns.getState()).toEqual({});
  });

  test("Japanese goes to the back end with the installed tag", async () => {
    const s = setup({ answer: { selection: "ja", choice: "force" }, installed: ["en-US", "ja-JP"] });
    await startOcr("d", s.deps);
    expect(s.ocr).toHaveBeenCalledWith(new Uint8Array([7]), { language: "ja-JP", force: true, password: null }, expect.any(Function));
    expect(s.reloaded[0][0]).toEqual(new Uint8Array([9]));
  });

  test("remembered mn opens the dialog on auto", async () => {
    const s = setup({ answer: { choice: "cancel" } });
    s.storage.set(OCR_LANGUAGE_KEY, "mn");
    await startOcr("d", s.deps);
    expect((s.dialogs[0] as { select: { initial: string } }).select.initial).toBe("auto");
    expect(s.toasts).toEqual([]);
  });

  test("a fresh profile answered without touching the list runs the automatic choice", async () => {
    const s = setup();
    const languages: string[] = [];
    const createRecogniser = s.deps.local.createRecogniser;
    const deps: OcrRunDeps = {
      ...s.deps,
      local: { ...s.deps.local, createRecogniser: (language) => (languages.push(language), createRecogniser(language)) },
      // The window's own dialog, answered with its run button and the list as it was shown.
      showDialog: (request) => {
        const answer = showDialog(request);
        const shown = dialogStore.getState().dialogs.at(-1)!;
        answerDialog(shown.id, "run");
        return answer;
      },
    };
    await startOcr("d", deps);
    expect(languages).toEqual(["mn"]);
    expect(s.storage.get(OCR_LANGUAGE_KEY)).toBe("auto");
    expect(s.reloaded).toHaveLength(1);
    expect(s.toasts[0][1]).toBe("success");
  });

  test.each([
    ["Japanese without a Japanese recogniser", { answer: { selection: "ja" }, installed: ["en-US"] }, "core.ocrUnavailable"],
    ["no choice", { answer: { selection: "" } }, "core.ocrUnavailable"],
  ])("%s is unavailable", async (_name, options, key) => {
    const s = setup(options);
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([[translate(key), "error"]]);
    expect(s.reloaded).toEqual([]);
  });

  test("the preview has no OCR", async () => {
    const s = setup();
    await startOcr("d", { ...s.deps, platform: { ...s.deps.platform, kind: "browser" } });
    expect(s.toasts).toEqual([[translate("core.ocrDesktop"), "error"]]);
    expect(s.dialogs).toEqual([]);
  });

  test.each([
    ["force on a page with text", { answer: { choice: "force" }, pages: [false, true] }, "ocr.local.existingText"],
    ["a cancel during the in-page run", { onRecognise: () => requestOcrCancel("d"), pages: [false, false] }, "ocr.local.cancelled"],
  ])("%s fails and leaves the document", async (_name, options, key) => {
    const s = setup(options);
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([[translate("core.ocrFailed", { error: translate(key) }), "error"]]);
    expect(s.reloaded).toEqual([]);
    expect(s.released).toHaveBeenCalledOnce();
  });

  test("an edit made during the run drops the result", async () => {
    const s = setup({ onRecognise: () => Object.assign(s.record, { editGeneration: 4 }) });
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([[translate("core.ocrFailed", { error: translate("ocr.local.changed") }), "error"]]);
    expect(s.reloaded).toEqual([]);
  });

  test("a cancel during a back-end run drops the answer silently", async () => {
    const s = setup({ answer: { selection: "ja" } });
    s.ocr.mockImplementationOnce(async () => {
      requestOcrCancel("d");
      return { bytes: new Uint8Array([9]), report: { pages: [], totalWords: 0 } };
    });
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([]);
    expect(s.reloaded).toEqual([]);
  });

  test("every page with text: nothing to do", async () => {
    const s = setup({ pages: [true, true] });
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([[translate("core.ocrSkip"), "info"]]);
    expect(s.reloaded).toEqual([]);
  });

  test("every recognised page empty: reloaded, and the toast is an error", async () => {
    const s = setup({ pages: [false, false], words: [] });
    await startOcr("d", s.deps);
    expect(s.appended).toEqual([]);
    expect(s.reloaded).toHaveLength(1);
    const lines = [translate("core.ocrDone", { count: 2, words: 0 }), translate("core.ocrEmpty", { count: 2 }), translate("core.saveToApply")];
    expect(s.toasts).toEqual([[lines.join("\n"), "error"]]);
  });

  test("a back-end failure shows its translated message", async () => {
    const s = setup({ answer: { selection: "ja" } });
    s.ocr.mockRejectedValueOnce(new NativeError("validation", "言語がありません"));
    await startOcr("d", s.deps);
    expect(s.toasts).toEqual([[translate("core.ocrFailed", { error: "言語がありません" }), "error"]]);
  });
});
