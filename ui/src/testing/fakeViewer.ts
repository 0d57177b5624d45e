// A viewer for unit tests of the document operations: every document opens with `pageCount` pages
// (fails to open when null) and exports as a four-byte PDF header.
import type { ViewerBridge } from "../viewer/bridge";

export function fakeViewer(pageCount: number | null = 1): ViewerBridge {
  return {
    ready: () => true,
    open: async () => (pageCount === null ? { kind: "failed" } : { kind: "loaded", pageCount }),
    retry: async () => ({ kind: "loaded", pageCount: 1 }),
    close: async () => undefined,
    activate: () => undefined,
    endEditing: () => undefined,
    hasPendingAnnotations: () => false,
    commitAnnotations: async () => undefined,
    exportCopy: async () => new Uint8Array([37, 80, 68, 70]),
  } as unknown as ViewerBridge;
}
