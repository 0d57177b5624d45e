import { beforeEach, describe, expect, it } from "vitest";
import { MAX_STORED_SCALES, readPrefs, SCALE_KEY, ScaleStore, writePrefs } from "./scales";
import { ratioScale } from "./values";

describe("page scales", () => {
  beforeEach(() => localStorage.clear());

  it("the 301st stored page scale removes the oldest one", () => {
    let clock = 1000;
    const store = new ScaleStore(localStorage, () => clock++);
    for (let i = 0; i <= MAX_STORED_SCALES; i++) store.set("doc", "/plans/a.pdf", i, ratioScale(100));
    const stored = JSON.parse(localStorage.getItem(SCALE_KEY)!);
    expect(Object.keys(stored)).toHaveLength(MAX_STORED_SCALES);
    expect(stored["/plans/a.pdf#0"]).toBeUndefined();
    expect(stored["/plans/a.pdf#1"]).toEqual({ mmPerPt: ratioScale(100).mmPerPt, label: "1:100", at: 1001 });
    expect(stored[`/plans/a.pdf#${MAX_STORED_SCALES}`].label).toBe("1:100");
  });

  it("reads the window's scale first, then the stored one of the same path exactly", () => {
    new ScaleStore(localStorage).set("first", "/plans/Plan.pdf", 2, ratioScale(50));
    const reopened = new ScaleStore(localStorage);
    expect(reopened.get("second", "/plans/Plan.pdf", 2)?.label).toBe("1:50");
    expect(reopened.get("third", "/plans/plan.pdf", 2)).toBeNull();
    expect(reopened.get("second", "/plans/Plan.pdf", 1)).toBeNull();
    reopened.set("second", null, 1, ratioScale(20));
    expect(reopened.get("second", "/plans/Plan.pdf", 1)?.label).toBe("1:20");
  });

  it("ignores stored entries without a positive scale and keeps unsaved documents in memory", () => {
    localStorage.setItem(SCALE_KEY, JSON.stringify({ "/x.pdf#0": { mmPerPt: 0, label: "1:0", at: 1 }, "/x.pdf#1": "junk" }));
    const store = new ScaleStore(localStorage);
    expect(store.get("d", "/x.pdf", 0)).toBeNull();
    expect(store.get("d", "/x.pdf", 1)).toBeNull();
    store.set("new", null, 0, ratioScale(10));
    expect(localStorage.getItem(SCALE_KEY)).not.toContain("1:10");
    expect(store.get("new", null, 0)?.label).toBe("1:10");
  });

  it("adopts a measurement's scale only for a page without one", () => {
    const store = new ScaleStore(localStorage);
    store.set("d", null, 0, ratioScale(100));
    store.adopt("d", 0, ratioScale(5));
    store.adopt("d", 1, ratioScale(5));
    expect(store.get("d", null, 0)?.label).toBe("1:100");
    expect(store.get("d", null, 1)?.label).toBe("1:5");
  });
});

describe("measure preferences", () => {
  beforeEach(() => localStorage.clear());

  it("merges the stored object over the defaults and writes the whole object", () => {
    expect(readPrefs(localStorage)).toEqual({ unit: "mm", areaUnit: "m2", snap: true, fs: 10 });
    localStorage.setItem("tavlendo.measurePrefs.v1", JSON.stringify({ unit: "cm", fs: "big" }));
    expect(readPrefs(localStorage)).toEqual({ unit: "cm", areaUnit: "m2", snap: true, fs: 10 });
    writePrefs({ snap: false }, localStorage);
    expect(JSON.parse(localStorage.getItem("tavlendo.measurePrefs.v1")!)).toEqual({ unit: "cm", areaUnit: "m2", snap: false, fs: 10 });
  });
});
