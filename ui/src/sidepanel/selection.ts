// The selection of pages in the thumbnail list: clicks with and without Ctrl and Shift, select all,
// and the pages an operation works on.
export interface PageSelection {
  selected: readonly number[];
  anchor: number | null;
}

export const NO_SELECTION: PageSelection = { selected: [], anchor: null };

function sorted(pages: Iterable<number>): number[] {
  return [...new Set(pages)].sort((a, b) => a - b);
}

function range(from: number, to: number): number[] {
  const out: number[] = [];
  for (let p = Math.min(from, to); p <= Math.max(from, to); p++) out.push(p);
  return out;
}

// A click: alone it selects just the page; Ctrl toggles it and makes it the anchor; Shift selects the
// range from the anchor, added to the selection when Ctrl is held too.
export function clickPage(selection: PageSelection, page: number, keys: { ctrl: boolean; shift: boolean }): PageSelection {
  if (keys.shift) {
    const span = range(selection.anchor ?? page, page);
    return { selected: sorted(keys.ctrl ? [...selection.selected, ...span] : span), anchor: selection.anchor ?? page };
  }
  if (keys.ctrl) {
    const has = selection.selected.includes(page);
    return { selected: has ? selection.selected.filter((p) => p !== page) : sorted([...selection.selected, page]), anchor: page };
  }
  return { selected: [page], anchor: page };
}

// A right click on a page outside the selection makes it the selection.
export function contextPage(selection: PageSelection, page: number): PageSelection {
  return selection.selected.includes(page) ? selection : { selected: [page], anchor: page };
}

export function selectAll(pageCount: number): PageSelection {
  return { selected: Array.from({ length: Math.max(0, pageCount) }, (_, p) => p), anchor: pageCount > 0 ? 0 : null };
}

export function selectPages(pages: readonly number[]): PageSelection {
  const list = sorted(pages);
  return { selected: list, anchor: list.length ? list[list.length - 1] : null };
}

// The pages an operation works on: the selected ones that exist, ascending, or else the current page.
export function pagesToWorkOn(selection: PageSelection, pageCount: number, currentPageIndex: number): number[] {
  const chosen = selection.selected.filter((p) => p >= 0 && p < pageCount);
  return chosen.length ? sorted(chosen) : [currentPageIndex];
}
