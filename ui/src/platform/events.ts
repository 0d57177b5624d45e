// Events from the shell arrive as DOM CustomEvents on window, named after the event, payload in detail.
import type { Unsubscribe } from "./types";

export function listenEvent<T = unknown>(name: string, handler: (payload: T) => void, target: EventTarget = window): Unsubscribe {
  const listener = (event: Event) => handler((event as CustomEvent<T>).detail);
  target.addEventListener(name, listener);
  return () => target.removeEventListener(name, listener);
}
