// What a key press means while the customising screen captures a new key for a command.
import { zoomKeyDirection } from "../keys/keys";
import { keyText, type KeyLike } from "./shortcuts";

export const RESERVED_KEYS: ReadonlySet<string> = new Set([
  "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z", "Ctrl+A", "Ctrl+Tab", "Ctrl+Shift+Tab",
  "Ctrl++", "Ctrl+-", "Ctrl+;", "Ctrl+=", "Ctrl+R", "Ctrl+Shift+R", "F1", "F5", "Escape", "Delete", "Backspace",
  "Tab", "Shift+Tab", "Enter", "Space", "Shift+Space", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",
  "PageUp", "PageDown", "Home", "End",
]);

export type CaptureOutcome =
  | { kind: "ignore" }
  | { kind: "stop" }
  | { kind: "error"; key: string; params?: Record<string, string> }
  | { kind: "assign"; key: string };

export function captureOutcome(event: KeyLike & { isComposing?: boolean; keyCode?: number }): CaptureOutcome {
  if (event.isComposing || event.keyCode === 229) return { kind: "ignore" };
  if (event.key === "Escape" && !event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey) return { kind: "stop" };
  if (event.altKey) return { kind: "error", key: "shortcuts.altNotAllowed" };
  const text = keyText(event);
  if (text === null) return { kind: "ignore" };
  if (zoomKeyDirection(event)) return { kind: "error", key: "shortcuts.zoomNotAllowed" };
  if (RESERVED_KEYS.has(text)) return { kind: "error", key: "shortcuts.reserved", params: { key: text } };
  if (/^Shift\+.$/u.test(text)) return { kind: "error", key: "shortcuts.shiftLetter" };
  return { kind: "assign", key: text };
}
