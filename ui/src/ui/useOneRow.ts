// Whether a bar of labelled buttons must go compact (icons only) to stay on one row: measured with the
// labels shown, and again whenever what the bar holds changes (`content`), the bar is resized or one of
// its controls changes size.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

type Measure = {
  compact: boolean;
  // The bar's width with its labels, measured when it last overflowed.
  needed: number;
  // The bar's own width once compact (null until measured so): the labels come back only when the bar
  // grows past it to what they need. A bar that is wider without its labels (a scroll bar beside it
  // that comes and goes with them) would otherwise switch back and forth for ever.
  width: number | null;
  // What the measurement was made for: other content shows its labels and is measured anew.
  content: string;
};

export function useOneRowCompact(bar: RefObject<HTMLElement | null>, content: string): boolean {
  const [state, setState] = useState<Measure>({ compact: false, needed: 0, width: null, content });
  const compact = state.content === content && state.compact;
  // The content last shown. A check queued for earlier content (a resize reported just before the
  // content changed) must not bring its measurement back over the new one.
  const shown = useRef(content);
  useLayoutEffect(() => {
    shown.current = content;
  }, [content]);

  useLayoutEffect(() => {
    const element = bar.current;
    if (!element) return;
    const check = () =>
      setState((s) => {
        if (content !== shown.current) return s;
        const current: Measure = s.content === content ? s : { compact: false, needed: 0, width: null, content };
        const width = element.clientWidth;
        if (!current.compact) {
          return element.scrollWidth > width ? { compact: true, needed: element.scrollWidth, width: null, content } : current;
        }
        if (current.width === null || width < current.width) return { ...current, width };
        if (width > current.width && width >= current.needed) return { compact: false, needed: 0, width: null, content };
        return current;
      });
    check();
    // The bar keeps its own size when what it holds grows (a label whose face arrives late, a status
    // that gets longer), so its children are watched as well, and the list of them when it changes.
    const observer = new ResizeObserver(check);
    const watch = () => {
      observer.disconnect();
      observer.observe(element);
      for (const child of element.children) observer.observe(child);
    };
    watch();
    const children = new MutationObserver(() => {
      watch();
      check();
    });
    children.observe(element, { childList: true });
    return () => {
      observer.disconnect();
      children.disconnect();
    };
  }, [bar, compact, content]);

  return compact;
}
