// The millimetre grid shown while annotating: its stored setting, the levels of lines drawn at a zoom
// and the snapping of points and drag offsets onto its steps.
import { isRecord, pageStorage, readJson, writeJson } from "../annotations/storage";
import type { Point } from "./values";

export const GRID_KEY = "tavlendo.grid.v1";
export const GRID_STEPS = [0, 1, 2, 5, 10, 20];
export const GRID_MIN = 0.5;
export const GRID_MAX = 50;

export interface GridSetting {
  mm: number;
  snap: boolean;
}

export function validSpacing(mm: number): boolean {
  return Number.isFinite(mm) && mm >= GRID_MIN && mm <= GRID_MAX;
}

export function readGrid(storage: Storage | null = pageStorage()): GridSetting {
  const value = readJson(storage, GRID_KEY);
  const stored = isRecord(value) ? value : {};
  const mm = typeof stored.mm === "number" && validSpacing(stored.mm) ? stored.mm : 0;
  return { mm, snap: stored.snap === true };
}

export function writeGrid(setting: GridSetting, storage: Storage | null = pageStorage()): void {
  writeJson(storage, GRID_KEY, setting);
}

/** The grid step in points, or 0 when snapping to it is off. */
export function snapStep(setting: GridSetting): number {
  return setting.mm > 0 && setting.snap ? (setting.mm * 72) / 25.4 : 0;
}

export function snapToGrid(p: Point, step: number): Point {
  if (!(step > 0)) return p;
  return { x: Math.round(p.x / step) * step, y: Math.round(p.y / step) * step };
}

/** The drag offset adjusted so the dragged annotations' top left corner lands on the grid. */
export function gridDragOffset(corner: Point, offset: Point, step: number): Point {
  if (!(step > 0)) return offset;
  return {
    x: Math.round((corner.x + offset.x) / step) * step - corner.x,
    y: Math.round((corner.y + offset.y) / step) * step - corner.y,
  };
}

export interface GridLevel {
  /** Spacing of the lines in millimetres. */
  mm: number;
  color: string;
}

/** The line levels drawn: a strong one every 10 mm when the step divides 10 mm, and the fine step when it is wide enough on screen or alone. */
export function gridLevels(mm: number, zoom: number): GridLevel[] {
  if (!(mm > 0)) return [];
  const ratio = 10 / mm;
  const strong = mm < 10 && Math.abs(ratio - Math.round(ratio)) < 1e-6;
  const fineShown = ((mm * 72) / 25.4) * zoom >= 4 || !strong;
  const levels: GridLevel[] = [];
  if (strong) levels.push({ mm: 10, color: "rgba(21,101,192,.28)" });
  if (fineShown) levels.push({ mm, color: strong ? "rgba(21,101,192,.13)" : "rgba(21,101,192,.22)" });
  return levels;
}
