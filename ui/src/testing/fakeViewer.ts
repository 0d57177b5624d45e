// A viewer for unit tests: every document loads with one page; `overrides` replace single members.
import type { ViewerBridge } from "../viewer/bridge";

export function fakeViewer(overrides: Partial<ViewerBridge> = {}): ViewerBridge {
  return {
    ready: () => true,
    open: async () => ({ kind: "loaded", pageCount: 1 }),
    retry: async () => ({ kind: "loaded", pageCount: 1 }),
    close: async () => undefined,
    activate: () => undefined,
    endEditing: () => undefined,
    hasPendingAnnotations: () => false,
    commitAnnotations: async () => undefined,
    exportCopy: async () => new Uint8Array([37, 80, 68, 70]),
    ...overrides,
  };
}
