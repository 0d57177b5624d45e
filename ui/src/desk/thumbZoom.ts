// The thumbnail zoom of the desk and of the page organizer: one of fixed steps each, stored together.
import { createStore } from "zustand/vanilla";
import { defaultStorage, readJson, THUMB_ZOOM_KEY, writeJson, type KeyValueStorage } from "./storage";

export const ZOOM_STEPS = [0.5, 0.75, 1, 1.25, 1.5, 2, 2.5, 3, 4] as const;
export type ThumbZoomKey = "organizer" | "desk";

export interface ThumbZoomState {
  organizer: number;
  desk: number;
}

export function isZoomStep(value: unknown): value is number {
  return typeof value === "number" && (ZOOM_STEPS as readonly number[]).includes(value);
}

// The neighbouring step, clamped to the ends; from a value that is no step, from step 1.
export function stepZoom(value: number, direction: 1 | -1): number {
  const at = (ZOOM_STEPS as readonly number[]).indexOf(isZoomStep(value) ? value : 1);
  return ZOOM_STEPS[Math.max(0, Math.min(ZOOM_STEPS.length - 1, at + direction))];
}

export function readThumbZoom(storage: KeyValueStorage | null): ThumbZoomState {
  const stored = readJson(storage, THUMB_ZOOM_KEY) as Partial<Record<ThumbZoomKey, unknown>> | null;
  const pick = (value: unknown) => (isZoomStep(value) ? value : 1);
  return { organizer: pick(stored?.organizer), desk: pick(stored?.desk) };
}

export function createThumbZoomStore(storage: KeyValueStorage | null = defaultStorage()) {
  const store = createStore<ThumbZoomState>(() => readThumbZoom(storage));
  const set = (key: ThumbZoomKey, value: number) => {
    store.setState({ [key]: isZoomStep(value) ? value : 1 } as Pick<ThumbZoomState, ThumbZoomKey>);
    const { organizer, desk } = store.getState();
    writeJson(storage, THUMB_ZOOM_KEY, { organizer, desk });
  };
  return {
    store,
    get: (key: ThumbZoomKey) => store.getState()[key],
    set,
    step: (key: ThumbZoomKey, direction: 1 | -1) => set(key, stepZoom(store.getState()[key], direction)),
  };
}

export type ThumbZoomStore = ReturnType<typeof createThumbZoomStore>;

// The window's one store.
export const thumbZoom: ThumbZoomStore = createThumbZoomStore();
