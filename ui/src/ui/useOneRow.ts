// Whether a bar of labelled buttons must go compact (icons only) to stay on one row: measured with the
// labels shown, and again whenever what the bar holds changes (`content`) or the bar is resized.
import { useLayoutEffect, useState, type RefObject } from "react";

export function useOneRowCompact(bar: RefObject<HTMLElement | null>, content: string): boolean {
  // `needed`: the bar's width with its labels, measured when it last overflowed.
  const [state, setState] = useState({ compact: false, needed: 0, content });
  if (state.content !== content) setState({ compact: false, needed: 0, content });

  useLayoutEffect(() => {
    const element = bar.current;
    if (!element) return;
    const check = () =>
      setState((s) => {
        if (!s.compact && element.scrollWidth > element.clientWidth) return { ...s, compact: true, needed: element.scrollWidth };
        if (s.compact && element.clientWidth >= s.needed) return { ...s, compact: false, needed: 0 };
        return s;
      });
    check();
    const observer = new ResizeObserver(check);
    observer.observe(element);
    return () => observer.disconnect();
  }, [bar, state.compact, state.content]);

  return state.compact;
}
