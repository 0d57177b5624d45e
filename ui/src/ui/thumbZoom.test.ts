import { expect, test } from "vitest";
import { createThumbZoomStore, stepZoom, THUMB_ZOOM_KEY } from "./thumbZoom";

test("steps clamp at the ends and start from 1 off the steps", () => {
  expect(stepZoom(1, 1)).toBe(1.25);
  expect(stepZoom(4, 1)).toBe(4);
  expect(stepZoom(0.5, -1)).toBe(0.5);
  expect(stepZoom(1.1, -1)).toBe(0.75);
});

test("both values are stored together; a stored value that is no step reads as 1", () => {
  const data = new Map<string, string>([[THUMB_ZOOM_KEY, JSON.stringify({ organizer: 3, desk: 0.6 })]]);
  const storage = { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
  const zoom = createThumbZoomStore(storage);
  expect(zoom.store.getState()).toEqual({ organizer: 3, desk: 1 });
  zoom.step("organizer", 1);
  expect(JSON.parse(data.get(THUMB_ZOOM_KEY)!)).toEqual({ organizer: 4, desk: 1 });
});
