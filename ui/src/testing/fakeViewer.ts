// A viewer for unit tests: every document loads with one page and exports as a four-byte PDF header;
// `overrides` replace single members.
import type { ViewerBridge } from "../viewer/bridge";

export function fakeViewer(overrides: Partial<ViewerBridge> = {}): ViewerBridge {
  return {
    ready: () => true,
    open: async () => ({ kind: "loaded", pageCount: 1 }),
    retry: async () => ({ kind: "loaded", pageCount: 1 }),
    close: async () => undefined,
    activate: () => undefined,
    endEditing: () => false,
    hasPendingAnnotations: () => false,
    commitAnnotations: async () => undefined,
    exportCopy: async () => new Uint8Array([37, 80, 68, 70]),
    exportPage: async () => new Uint8Array([37, 80, 68, 70]),
    ...overrides,
  };
}

// fakeViewer whose documents open with `pageCount` pages, or fail to open when it is null.
export function fakeViewerWithPages(pageCount: number | null): ViewerBridge {
  return fakeViewer({
    open: async () => (pageCount === null ? { kind: "failed", message: "not a PDF" } : { kind: "loaded", pageCount }),
  });
}
