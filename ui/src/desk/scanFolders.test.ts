import { describe, expect, test } from "vitest";
import { createScanFolderStore } from "./scanFolders";

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

describe("scan folders", () => {
  test("entries that are not texts are dropped; the first folder is current", () => {
    const store = createScanFolderStore(memory({ "tavlendo.scan.folders.v1": JSON.stringify([3, "/scan/a", null, "/scan/b"]) }));
    expect(store.store.getState()).toMatchObject({ folders: ["/scan/a", "/scan/b"], current: "/scan/a", open: false });
  });

  test("adding appends and makes current; an exact duplicate is not added again but becomes current", () => {
    const storage = memory();
    const store = createScanFolderStore(storage);
    store.addFolder("/scan/MFP");
    store.addFolder("/scan/other");
    store.addFolder("/scan/MFP");
    expect(store.store.getState()).toMatchObject({ folders: ["/scan/MFP", "/scan/other"], current: "/scan/MFP" });
    // Letter case tells folders apart.
    store.addFolder("/scan/mfp");
    expect(store.store.getState()).toMatchObject({ folders: ["/scan/MFP", "/scan/other", "/scan/mfp"], current: "/scan/mfp" });
    expect(JSON.parse(storage.data.get("tavlendo.scan.folders.v1")!)).toEqual(["/scan/MFP", "/scan/other", "/scan/mfp"]);
  });

  test("removing the current folder makes the first remaining one current, or none", () => {
    const store = createScanFolderStore(memory({ "tavlendo.scan.folders.v1": JSON.stringify(["/a", "/b", "/c"]) }));
    store.select("/b");
    store.removeFolder("/b");
    expect(store.store.getState()).toMatchObject({ folders: ["/a", "/c"], current: "/a" });
    store.removeFolder("/c");
    expect(store.store.getState().current).toBe("/a");
    store.removeFolder("/a");
    expect(store.store.getState()).toMatchObject({ folders: [], current: null });
  });

  test("seen times are stored by folder", () => {
    const storage = memory();
    const store = createScanFolderStore(storage);
    store.markSeen("/scan", 1234);
    expect(JSON.parse(storage.data.get("tavlendo.scan.seen.v1")!)).toEqual({ "/scan": 1234 });
    expect(createScanFolderStore(storage).store.getState().seen).toEqual({ "/scan": 1234 });
  });
});
