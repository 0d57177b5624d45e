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
