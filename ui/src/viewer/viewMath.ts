// Pure rules of the document view: Ctrl+wheel zoom factors, the zoom range, the page-number box.

export const MIN_ZOOM = 0.1;
export const MAX_ZOOM = 16;
export const LINE_PX = 33;
export const SEARCH_MATCH_TOP_PX = 40;

// The factor one Ctrl+wheel event applies (deltaMode 1 counts lines).
export function wheelZoomFactor(deltaY: number, deltaMode = 0): number {
  const delta = deltaMode === 1 ? deltaY * LINE_PX : deltaY;
  return Math.abs(delta) >= 50 ? Math.pow(1.2, -delta / 100) : Math.exp(-delta * 0.01);
}

export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return 1;
  const clamped = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));
  return Math.round(clamped * 1000) / 1000;
}

// What the page-number box keeps while typing: digits only.
export function pageBoxInput(text: string): string {
  return text.replace(/[^0-9]/g, "");
}

// The page the box asks for on leaving it, or null to put the current page back.
export function parsePageBox(text: string, pageCount: number): number | null {
  if (!/^[0-9]+$/.test(text)) return null;
  const page = Number(text);
  return Number.isSafeInteger(page) && page >= 1 && page <= pageCount ? page : null;
}

export const ZOOM_PRESETS = [0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4];
