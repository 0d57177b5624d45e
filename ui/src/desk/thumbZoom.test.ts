import { describe, expect, test } from "vitest";
import { createThumbZoomStore, stepZoom } from "./thumbZoom";

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

describe("thumbnail zoom", () => {
  test.each([
    [1, 1, 1.25],
    [1, -1, 0.75],
    [0.5, -1, 0.5],
    [4, 1, 4],
    [3, 1, 4],
    [0.8, 1, 1.25],
    [0.8, -1, 0.75],
  ])("from %s a step of %s gives %s", (value, direction, expected) => {
    expect(stepZoom(value, direction as 1 | -1)).toBe(expected);
  });

  test("stored values that are no step read as 1; set stores both", () => {
    const storage = memory({ "tavlendo.thumbzoom.v1": JSON.stringify({ organizer: 2.5, desk: 7 }) });
    const store = createThumbZoomStore(storage);
    expect(store.store.getState()).toEqual({ organizer: 2.5, desk: 1 });
    store.step("desk", -1);
    expect(JSON.parse(storage.data.get("tavlendo.thumbzoom.v1")!)).toEqual({ organizer: 2.5, desk: 0.75 });
  });

  test("unreadable or failing storage falls back to the defaults", () => {
    const broken = { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } };
    const store = createThumbZoomStore(broken);
    expect(store.store.getState()).toEqual({ organizer: 1, desk: 1 });
    store.set("organizer", 2);
    expect(store.get("organizer")).toBe(2);
    expect(createThumbZoomStore(memory({ "tavlendo.thumbzoom.v1": "{not json" })).get("desk")).toBe(1);
  });
});
