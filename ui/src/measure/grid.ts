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

/** A pointer position of a drawing tool: kept on the page, moved to the nearest grid point, kept on the page again. */
export function gridPoint(p: Point, width: number, height: number, step: number): Point {
  const clamp = (q: Point) => ({ x: Math.min(Math.max(q.x, 0), width), y: Math.min(Math.max(q.y, 0), height) });
  return clamp(snapToGrid(clamp(p), step));
}

/** The top left corner of the rectangles being dragged (the smallest left and the smallest top). */
export function dragCorner(rects: Iterable<{ origin: Point }>): Point | null {
  let corner: Point | null = null;
  for (const r of rects) {
    corner = corner ? { x: Math.min(corner.x, r.origin.x), y: Math.min(corner.y, r.origin.y) } : { ...r.origin };
  }
  return corner;
}

export function isPresetSpacing(mm: number): boolean {
  return GRID_STEPS.includes(mm);
}

/** A spacing typed into the menu: the number when it is a valid spacing, "empty" for no text, else "invalid". */
export function parseSpacing(text: string): number | "empty" | "invalid" {
  const trimmed = text.trim();
  if (!trimmed) return "empty";
  const mm = Number(trimmed);
  return validSpacing(mm) ? mm : "invalid";
}

export interface GridPath {
  color: string;
  /** Vertical and horizontal lines across the page, in page points (the view box is the page). */
  d: string;
}

/**
 * The overlay's lines per level, at their exact places on the page. (Repeated background tiles sized
 * in per cent of the page look simpler, but WebKit rounds each tile to whole pixels, so the lines
 * drift further from the grid the points snap to with every tile across the page.)
 */
export function gridPaths(mm: number, pageWidthPt: number, pageHeightPt: number, zoom: number): GridPath[] {
  if (!(pageWidthPt > 0) || !(pageHeightPt > 0)) return [];
  return gridLevels(mm, zoom).map((level) => {
    const stepPt = (level.mm * 72) / 25.4;
    // A 1 px line drawn from its grid position on (half a pixel further), so the one at the page's
    // edge shows too.
    const half = 0.5 / zoom;
    const parts: string[] = [];
    for (let i = 0; i * stepPt < pageWidthPt; i++) parts.push(`M${round(i * stepPt + half)} 0V${round(pageHeightPt)}`);
    for (let i = 0; i * stepPt < pageHeightPt; i++) parts.push(`M0 ${round(i * stepPt + half)}H${round(pageWidthPt)}`);
    return { color: level.color, d: parts.join("") };
  });
}

function round(v: number): number {
  return +v.toFixed(4);
}
