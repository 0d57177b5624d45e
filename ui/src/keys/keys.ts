// Key-handling predicates shared by every key handler of the front end.
import { useEffect, useRef, type RefObject } from "react";

export function isEditableTarget(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== "string") return false;
  const element = target as HTMLElement;
  if (element.isContentEditable) return true;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(element.tagName);
}

export function isModalOpen(root: ParentNode = document): boolean {
  return root.querySelector("[data-modal]") !== null;
}

export function isKeyIgnored(event: KeyboardEvent): boolean {
  return event.isComposing || event.keyCode === 229 || event.altKey || isModalOpen();
}

export type ZoomDirection = "in" | "out";

export function zoomKeyDirection(event: Pick<KeyboardEvent, "ctrlKey" | "metaKey" | "key" | "code">): ZoomDirection | null {
  if (!event.ctrlKey && !event.metaKey) return null;
  if (event.key === "+" || event.key === "=" || event.key === ";" || event.code === "NumpadAdd") return "in";
  if (event.key === "-" || event.code === "NumpadSubtract") return "out";
  return null;
}

export const WHEEL_STEP = 40;
export const WHEEL_RESET_MS = 200;

// Sums the vertical deltas of Ctrl+wheel events; one step per 40 (negative sum: zoom in), the sum
// restarting after a step and 200 ms after the last wheel event.
export class WheelZoomAccumulator {
  private sum = 0;
  private last = -Infinity;

  feed(deltaY: number, now: number): ZoomDirection | null {
    if (now - this.last >= WHEEL_RESET_MS) this.sum = 0;
    this.last = now;
    this.sum += deltaY;
    if (Math.abs(this.sum) < WHEEL_STEP) return null;
    const direction: ZoomDirection = this.sum < 0 ? "in" : "out";
    this.sum = 0;
    return direction;
  }
}

export function useCtrlWheelZoom(ref: RefObject<HTMLElement | null>, onStep: (direction: ZoomDirection) => void): void {
  const handler = useRef(onStep);
  handler.current = onStep;
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const acc = new WheelZoomAccumulator();
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      const step = acc.feed(event.deltaY, performance.now());
      if (step) handler.current(step);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, [ref]);
}
