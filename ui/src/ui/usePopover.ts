// A popover closes on a press outside it, on Escape and when the window loses the focus.
import { useEffect, type CSSProperties, type RefObject } from "react";

export function usePopover(root: RefObject<HTMLElement | null>, open: boolean, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onDown = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    window.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey);
    window.addEventListener("blur", close);
    return () => {
      window.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("blur", close);
    };
  }, [root, open, close]);
}

// Where a popover opened from `anchor` goes: fixed below it (a bar that scrolls or clips its content
// cannot cut it off), its left edge under the anchor's left edge ("start") or its right edge under the
// anchor's right edge ("end"), moved in as far as it must to stay inside the window.
export function popoverPlace(anchor: HTMLElement | null, width = 280, align: "start" | "end" = "end"): CSSProperties {
  if (!anchor) return {};
  const r = anchor.getBoundingClientRect();
  const wanted = align === "start" ? r.left : r.right - width;
  const left = Math.max(8, Math.min(wanted, window.innerWidth - width - 8));
  return { position: "fixed", top: r.bottom + 6, left, right: "auto" };
}
