// Drags of desk and scan entries inside this window. The path list a drop carries is accepted only
// when a drag of that type started here and carries the same list: another program or a web page can
// offer crafted path lists under the same types, which would otherwise move or import files.

export const PATHS_TYPE = "application/x-tavlendo-paths";
export const SCAN_TYPE = "application/x-tavlendo-scan";
export type DragType = typeof PATHS_TYPE | typeof SCAN_TYPE;

interface ActiveDrag {
  type: DragType;
  paths: string[];
}

let active: ActiveDrag | null = null;

export function startDrag(data: Pick<DataTransfer, "setData" | "effectAllowed">, type: DragType, paths: string[]): void {
  active = { type, paths: [...paths] };
  data.setData(type, JSON.stringify(paths));
  data.effectAllowed = "move";
}

export function endDrag(): void {
  active = null;
}

// Whether a drag over an element is one of ours of this type (the data itself is readable on drop only).
export function isOwnDrag(data: Pick<DataTransfer, "types"> | null, type: DragType): boolean {
  return !!data && active !== null && active.type === type && Array.from(data.types).includes(type);
}

// The paths of a drop, or null when the drop is not an own drag of this type.
export function droppedPaths(data: Pick<DataTransfer, "types" | "getData"> | null, type: DragType): string[] | null {
  if (!isOwnDrag(data, type) || !active) return null;
  let carried: unknown;
  try {
    carried = JSON.parse(data!.getData(type));
  } catch {
    return null;
  }
  const expected = active.paths;
  if (!Array.isArray(carried) || carried.length !== expected.length || carried.some((p, i) => p !== expected[i])) return null;
  return [...expected];
}
