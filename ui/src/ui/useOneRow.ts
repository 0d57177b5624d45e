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
  // The last measurement asked for. A check reads the bar now and compares with this, never inside a
  // state updater: React replays queued updaters when updates of different priorities meet (a resize
  // reported while a key press renders), and an updater that reads the bar would then see other
  // widths each time, switching the bar back and forth without end.
  const latest = useRef(state);

  useLayoutEffect(() => {
    const element = bar.current;
    if (!element) return;
    const check = () => {
      const last = latest.current;
      const current: Measure = last.content === content ? last : { compact: false, windowWidth: 0, content };
      let next = current;
      if (!current.compact) {
        if (element.scrollWidth > element.clientWidth) next = { compact: true, windowWidth: window.innerWidth, content };
      } else if (window.innerWidth > current.windowWidth) {
        next = { compact: false, windowWidth: 0, content };
      }
      if (next === last) return;
      latest.current = next;
      setState(next);
    };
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
