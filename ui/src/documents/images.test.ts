import { afterEach, describe, expect, test, vi } from "vitest";
import { dialogStore } from "../dialogs/dialogStore";
import { NativeError } from "../platform/errors";
import type { PlatformAdapter } from "../platform/types";
import type { ViewerBridge } from "../viewer/bridge";
import { createDocumentActions } from "./actions";
import { createDocumentStore } from "./documentStore";
import { fakeViewer } from "../testing/fakeViewer";
import { combinedName, convertedToast, convertingText, readImagesReport, sortImagePaths } from "./images";

// Shows the key and its parameters, so that the tests read which text was chosen.
const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);

describe("the pure steps", () => {
  test("paths sort by file name: numbers by value, case and width ignored, folders not compared", () => {
    expect(sortImagePaths(["/z/scan10.png", "/a/scan2.PNG", "/m/Scan1.jpg"])).toEqual(["/m/Scan1.jpg", "/a/scan2.PNG", "/z/scan10.png"]);
    expect(sortImagePaths(["/p/い.png", "/p/あ.png"])).toEqual(["/p/あ.png", "/p/い.png"]);
    expect(sortImagePaths(["C:\\x\\b.png", "C:\\y\\a.png"])).toEqual(["C:\\y\\a.png", "C:\\x\\b.png"]);
  });

  test("the name is the first image's with .pdf", () => {
    expect(combinedName("/photos/IMG_0001.JPG")).toBe("IMG_0001.pdf");
    expect(combinedName("/photos/archive.tar.png")).toBe("archive.tar.pdf");
    expect(combinedName("/photos/.png")).toBe(".png.pdf");
  });

  test("the converting line names the file for one image, the count for several", () => {
    expect(convertingText(["/p/a.png"], t)).toBe('updates.convertingFile {"file":"a.png"}');
    expect(convertingText(["/p/a.png", "/p/b.png"], t)).toBe('updates.convertingCount {"count":2}');
  });

  test("the report is read defensively", () => {
    expect(readImagesReport(null)).toEqual({ images: 0, pages: 0, skipped: [] });
    expect(readImagesReport({ images: 2, pages: "3", skipped: ["a.png：x", 4] })).toEqual({ images: 2, pages: 0, skipped: ["a.png：x"] });
  });

  test("the result toast: one image, several pages, skipped files", () => {
    expect(convertedToast({ images: 1, pages: 1, skipped: [] }, t)).toEqual({ text: "updates.converted\nupdates.imageOcr\nupdates.imageSave", kind: "success" });
    expect(convertedToast({ images: 1, pages: 3, skipped: [] }, t).text.split("\n")[0]).toBe('updates.convertedCount {"images":1,"pages":3}');
    const skipped = convertedToast({ images: 2, pages: 2, skipped: ["x.png：壊れています", "y.gif：読めません"] }, t);
    expect(skipped.kind).toBe("info");
    expect(skipped.text.split("\n")).toEqual([
      'updates.convertedCount {"images":2,"pages":2}',
      'updates.skippedImages {"files":"x.png：壊れています\\ny.gif：読めません"}',
      "updates.imageOcr",
      "updates.imageSave",
    ]);
  });
});

function recordingViewer(opened: string[]): ViewerBridge {
  return fakeViewer({
    open: async (_id: string, name: string) => {
      opened.push(name);
      return { kind: "loaded", pageCount: 3 };
    },
  });
}

function setup(imagesToPdf: PlatformAdapter["imagesToPdf"]) {
  const opened: string[] = [];
  const pickSavePath = vi.fn(async () => null);
  const platform = {
    kind: "desktop",
    imagesToPdf: vi.fn(imagesToPdf),
    openPath: async (path: string) => ({ name: path.slice(path.lastIndexOf("/") + 1), path, bytes: new Uint8Array([1]), snapshot: null }),
    markOpened: async () => undefined,
    pickSavePath,
  } as unknown as PlatformAdapter;
  const documents = createDocumentStore();
  const actions = createDocumentActions(platform, documents, recordingViewer(opened), { settleMs: 0, retryMs: 0 });
  return { platform, documents, actions, opened, pickSavePath };
}

afterEach(() => {
  dialogStore.setState({ dialogs: [], toasts: [] });
});

describe("openImages through the document actions", () => {
  test("three images and a PDF: one combined unsaved document first, then the PDF; save as proposes the first image's folder", async () => {
    const { platform, documents, actions, opened, pickSavePath } = setup(async () => ({ bytes: new Uint8Array([9]), report: { images: 3, pages: 3, skipped: [] } }));
    await actions.openPaths(["/scans/b/page2.png", "/docs/report.pdf", "/scans/a/page10.jpg", "/scans/c/page1.TIFF"]);
    expect(platform.imagesToPdf).toHaveBeenCalledWith(["/scans/c/page1.TIFF", "/scans/b/page2.png", "/scans/a/page10.jpg"]);
    expect(opened).toEqual(["page1.pdf", "report.pdf"]);
    const [combined, pdf] = documents.docs();
    expect(combined).toMatchObject({ name: "page1.pdf", path: null, dirty: true, suggestedDir: "/scans/c", pageCount: 3 });
    expect(pdf).toMatchObject({ name: "report.pdf", path: "/docs/report.pdf", dirty: false });
    const toasts = dialogStore.getState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts[0].kind).toBe("success");
    expect(toasts[0].text.split("\n")).toHaveLength(3);

    expect(await actions.saveAs(combined.id)).toBe(false);
    expect(pickSavePath).toHaveBeenCalledWith("/scans/c", "page1.pdf");
  });

  test("a failed conversion leaves no tab and shows one error toast", async () => {
    const { documents, actions } = setup(async () => {
      throw new NativeError("general", "画像がありません");
    });
    await actions.openImages(["/p/a.png"]);
    expect(documents.docs()).toHaveLength(0);
    const toasts = dialogStore.getState().toasts;
    expect(toasts).toHaveLength(1);
    expect(toasts[0].kind).toBe("error");
    expect(toasts[0].text).toContain("画像がありません");
  });

  test("skipped files make the toast informational", async () => {
    const { actions } = setup(async () => ({ bytes: new Uint8Array([9]), report: { images: 1, pages: 1, skipped: ["b.png：だめ"] } }));
    await actions.openImages(["/p/a.png", "/p/b.png"]);
    const toast = dialogStore.getState().toasts.at(-1)!;
    expect(toast.kind).toBe("info");
    expect(toast.text).toContain("b.png：だめ");
  });
});
