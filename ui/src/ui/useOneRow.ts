// Whether a bar of labelled buttons must go compact (icons only) to stay on one row: measured with the
// labels shown, and again whenever what the bar holds changes (`content`), the bar is resized or one of
// its controls changes size.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";

type Measure = {
  compact: boolean;
  // The window's width when the bar went compact: the labels are tried again only once the window is
  // wider. The bar's own width is no guide, since it can differ with and without the labels (a scroll
  // bar beside it that comes and goes with them), and the bar would then switch back and forth.
  windowWidth: number;
  // What the measurement was made for: other content shows its labels and is measured anew.
  content: string;
};

export function useOneRowCompact(bar: RefObject<HTMLElement | null>, content: string): boolean {
  const [state, setState] = useState<Measure>({ compact: false, windowWidth: 0, content });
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
        const current: Measure = s.content === content ? s : { compact: false, windowWidth: 0, content };
        if (!current.compact) {
          return element.scrollWidth > element.clientWidth ? { compact: true, windowWidth: window.innerWidth, content } : current;
        }
        if (window.innerWidth > current.windowWidth) return { compact: false, windowWidth: 0, content };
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
