// The page organizer's working list: one item per cell of the grid, the edits a person makes to it,
// and whether it differs from the document as loaded.

export type PageSource = { kind: "current" } | { kind: "file"; path: string } | { kind: "blank"; width: number; height: number };

export interface PageSpec {
  source: PageSource;
  index: number;
  rotate: number;
}

export interface OrganizerItem {
  key: string;
  spec: PageSpec;
  width: number;
  height: number;
  baseRotation: number;
  label: string;
}

export const A4 = { width: 595.28, height: 841.89 };

// Item keys are unique for the window's whole life.
let counter = 0;
export function nextKey(): string {
  counter += 1;
  return `p${counter}`;
}

export interface LoadedPage {
  width: number;
  height: number;
  rotation: number; // quarter turns
}

export function loadedList(pages: LoadedPage[]): OrganizerItem[] {
  return pages.map((page, index) => ({
    key: nextKey(),
    spec: { source: { kind: "current" }, index, rotate: 0 },
    width: page.width,
    height: page.height,
    baseRotation: (((page.rotation % 4) + 4) % 4) * 90,
    label: String(index + 1),
  }));
}

export function isPending(working: OrganizerItem[], loaded: OrganizerItem[]): boolean {
  if (working.length !== loaded.length) return true;
  return working.some((item, position) => item.spec.source.kind !== "current" || item.spec.index !== position || item.spec.rotate !== 0);
}

export function rotateItems(items: OrganizerItem[], selected: ReadonlySet<string>, step: 90 | -90): OrganizerItem[] {
  return items.map((item) =>
    selected.has(item.key) ? { ...item, spec: { ...item.spec, rotate: (((item.spec.rotate + step + 360) % 360) + 360) % 360 } } : item,
  );
}

export function removeItems(items: OrganizerItem[], selected: ReadonlySet<string>): OrganizerItem[] {
  return items.filter((item) => !selected.has(item.key));
}

// Where inserted items go: after the last selected item in grid order, else at the end.
export function insertionPosition(items: OrganizerItem[], selected: ReadonlySet<string>): number {
  for (let i = items.length - 1; i >= 0; i--) if (selected.has(items[i].key)) return i + 1;
  return items.length;
}

export function insertAt<T>(items: T[], position: number, added: T[]): T[] {
  return [...items.slice(0, position), ...added, ...items.slice(position)];
}

// A blank page the size of the item before the position (the first when at the start), else A4.
export function blankItem(items: OrganizerItem[], position: number, label: string): OrganizerItem {
  const model = items[position - 1] ?? items[0];
  const width = model?.width ?? A4.width;
  const height = model?.height ?? A4.height;
  return { key: nextKey(), spec: { source: { kind: "blank", width, height }, index: 0, rotate: 0 }, width, height, baseRotation: 0, label };
}

export function fileItems(path: string, count: number, label: (index: number) => string): OrganizerItem[] {
  return Array.from({ length: count }, (_, index) => ({
    key: nextKey(),
    spec: { source: { kind: "file", path }, index, rotate: 0 },
    width: A4.width,
    height: A4.height,
    baseRotation: 0,
    label: label(index),
  }));
}

export function moveItem<T>(items: T[], from: number, to: number): T[] {
  if (from === to || from < 0 || to < 0 || from >= items.length || to >= items.length) return items;
  const out = items.slice();
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved);
  return out;
}

export interface ClickModifiers {
  ctrl: boolean;
  shift: boolean;
}

// The selection after a click on `key`; the clicked item becomes the anchor.
export function clickSelection(items: OrganizerItem[], selected: ReadonlySet<string>, anchor: string | null, key: string, mods: ClickModifiers): Set<string> {
  const next = new Set(mods.ctrl ? selected : []);
  const anchorAt = anchor ? items.findIndex((item) => item.key === anchor) : -1;
  const at = items.findIndex((item) => item.key === key);
  if (mods.shift && anchorAt >= 0 && at >= 0) {
    const [from, to] = anchorAt <= at ? [anchorAt, at] : [at, anchorAt];
    for (let i = from; i <= to; i++) next.add(items[i].key);
  } else if (mods.ctrl && next.has(key)) {
    next.delete(key);
  } else {
    next.add(key);
  }
  return next;
}

// Grid geometry at a zoom step.
export function cellBox(zoom: number): number {
  return Math.round(130 * zoom);
}

export function drawnSize(item: OrganizerItem, box: number): { width: number; height: number; scale: number } {
  const turned = (item.baseRotation + item.spec.rotate) % 180 !== 0;
  const w = turned ? item.height : item.width;
  const h = turned ? item.width : item.height;
  const scale = Math.min(box / w, box / h);
  return { width: w * scale, height: h * scale, scale };
}

// How long a shown picture waits before it is drawn again for changed inputs (zoom steps, rotations):
// a run of changes draws once.
export const RERENDER_DELAY_MS = 200;

// The render scale of a current page's picture.
export function renderScale(boxScale: number, devicePixelRatio: number): number {
  return Math.min(3, Math.max(0.35, Math.ceil(boxScale * devicePixelRatio * 4) / 4));
}

// The caption under a cell: its position, and the label in full-width parentheses when it says more.
export function caption(item: OrganizerItem, position: number): string {
  const number = String(position + 1);
  if (item.spec.source.kind === "current" && item.label === number) return number;
  return `${number}（${item.label}）`;
}

// The specs sent to apply_page_ops.
export function specsOf(items: OrganizerItem[]): PageSpec[] {
  return items.map((item) => item.spec);
}
