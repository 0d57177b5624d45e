// A popover under (or above) its anchor, kept inside the window; closes on a press outside, Escape,
// a scroll that moves its anchor, and a window resize.
import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { placePopover } from "./popover";

export function Popover({
  anchor,
  onClose,
  align = "start",
  children,
  className,
  testId,
}: {
  anchor: RefObject<HTMLElement | null>;
  onClose: () => void;
  align?: "start" | "end";
  children: ReactNode;
  className?: string;
  testId?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useLayoutEffect(() => {
    const a = anchor.current?.getBoundingClientRect();
    const b = box.current?.getBoundingClientRect();
    if (!a || !b) return;
    setPlace(placePopover(a, { width: b.width, height: b.height }, { width: window.innerWidth, height: window.innerHeight }, align));
  }, [anchor, align]);

  useLayoutEffect(() => {
    const start = anchor.current?.getBoundingClientRect();
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (box.current?.contains(target) || anchor.current?.contains(target)) return;
      close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        close.current();
      }
    };
    const onScroll = () => {
      const now = anchor.current?.getBoundingClientRect();
      if (!start || !now || Math.abs(now.top - start.top) > 2 || Math.abs(now.left - start.left) > 2) close.current();
    };
    const onResize = () => close.current();
    window.addEventListener("pointerdown", onPointer, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    return () => {
      window.removeEventListener("pointerdown", onPointer, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
    };
  }, [anchor]);

  return createPortal(
    <div
      ref={box}
      className={className ? `tv-popover ${className}` : "tv-popover"}
      style={place ? { left: place.left, top: place.top } : { left: -9999, top: -9999 }}
      data-testid={testId}
    >
      {children}
    </div>,
    document.body,
  );
}
