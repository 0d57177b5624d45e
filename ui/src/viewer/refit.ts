// When a page shown in "fit page" or "fit width" is fitted again, and how the view keeps its place
// when the bars above the pages come and go.

export interface Size {
  width: number;
  height: number;
}

// The viewer asks this whenever a document's viewport changed size: only a change of the window's
// size refits. The bars of annotate mode coming and going change the viewport too, and refitting
// then would move the page from under the pointer between choosing a tool and drawing with it.
export function createRefitRule(windowSize: () => Size): (documentId: string) => boolean {
  const fittedAt = new Map<string, string>();
  return (documentId) => {
    const { width, height } = windowSize();
    const key = `${width}x${height}`;
    if (fittedAt.get(documentId) === key) return false;
    fittedAt.set(documentId, key);
    return true;
  };
}

export interface PagesBox {
  top: number;
  height: number;
  window: Size;
}

// How far to scroll the pages so that they keep their place on screen after the area that shows them
// moved from `before` to `after`: by the distance its top moved, unless the window changed size (the
// pages are fitted again) or the area was or is hidden.
export function keepInPlaceShift(before: PagesBox, after: PagesBox): number {
  if (before.height === 0 || after.height === 0) return 0;
  if (before.window.width !== after.window.width || before.window.height !== after.window.height) return 0;
  return after.top - before.top;
}
