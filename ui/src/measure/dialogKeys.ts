// The keys of the measuring dialogs: Escape cancels, Enter in the text input confirms; keys that an
// input method is composing with are left to it.
import type { KeyboardEvent } from "react";

export function dialogKeys(confirm: () => void, cancel: () => void) {
  return (event: KeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    const target = event.target as HTMLElement;
    if (event.key === "Escape") {
      event.preventDefault();
      cancel();
    } else if (event.key === "Enter" && target.tagName === "INPUT" && (target as HTMLInputElement).type === "text") {
      event.preventDefault();
      confirm();
    }
  };
}
