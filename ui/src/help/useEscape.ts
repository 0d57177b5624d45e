// Escape closes the help centre and the report before any other key handler sees it.
import { useEffect } from "react";

export function useEscapeFirst(onEscape: () => void, enabled = true): void {
  useEffect(() => {
    if (!enabled) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.isComposing) return;
      // The keyboard help opened over this one takes its own Escape.
      if (document.querySelector('[data-testid="keyboard-help"]')) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      onEscape();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [onEscape, enabled]);
}
