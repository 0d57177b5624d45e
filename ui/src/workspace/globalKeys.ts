// The workspace's window-wide key rules: browser shortcuts that would leave or disturb the page are
// kept from the browser; Ctrl+wheel never zooms the page; the context menu only on editable targets.
import { isEditableTarget } from "../keys/keys";

export function browserKeyToBlock(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "target">): boolean {
  const key = event.key;
  if (key === "F1" || key === "F3" || key === "F5" || key === "F7") return true;
  if (!event.ctrlKey && !event.metaKey) return false;
  const lower = key.toLowerCase();
  if (["r", "p", "f", "g", "j", "u", "w"].includes(lower)) return true;
  return lower === "a" && !isEditableTarget(event.target);
}

export function installGlobalKeys(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (browserKeyToBlock(event)) event.preventDefault();
  };
  const onWheel = (event: WheelEvent) => {
    if (event.ctrlKey) event.preventDefault();
  };
  const onContextMenu = (event: MouseEvent) => {
    if (!isEditableTarget(event.target)) event.preventDefault();
  };
  target.addEventListener("keydown", onKeyDown);
  target.addEventListener("wheel", onWheel, { passive: false });
  target.addEventListener("contextmenu", onContextMenu);
  return () => {
    target.removeEventListener("keydown", onKeyDown);
    target.removeEventListener("wheel", onWheel);
    target.removeEventListener("contextmenu", onContextMenu);
  };
}

// F1 asks for the keyboard help even while a dialog is open, but never in the middle of composing
// text with an input method.
export function opensKeyboardHelp(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "isComposing" | "keyCode">): boolean {
  if (event.key !== "F1" || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !event.isComposing && event.keyCode !== 229;
}

// Takes F1 before every other handler (dialogs included) while the keyboard help is closed; once it
// is open, F1 is left to the help, which closes on it.
export function installKeyboardHelpKey(open: () => void, isOpen: () => boolean, target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (isOpen() || !opensKeyboardHelp(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    open();
  };
  target.addEventListener("keydown", onKeyDown, true);
  return () => target.removeEventListener("keydown", onKeyDown, true);
}
