import { describe, expect, test } from "vitest";
import { captureOutcome } from "./capture";
import type { KeyLike } from "./shortcuts";

function press(key: string, code: string, mods: Partial<KeyLike & { isComposing: boolean }> = {}) {
  return { key, code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods };
}

describe("captureOutcome", () => {
  test.each([
    [press("A", "KeyA", { shiftKey: true }), { kind: "error", key: "shortcuts.shiftLetter" }],
    [press("A", "KeyA", { ctrlKey: true, shiftKey: true }), { kind: "assign", key: "Ctrl+Shift+A" }],
    [press("p", "KeyP"), { kind: "assign", key: "P" }],
    [press("F7", "F7", { shiftKey: true }), { kind: "assign", key: "Shift+F7" }],
    [press("c", "KeyC", { ctrlKey: true }), { kind: "error", key: "shortcuts.reserved", params: { key: "Ctrl+C" } }],
    [press("F1", "F1"), { kind: "error", key: "shortcuts.reserved", params: { key: "F1" } }],
    [press("Delete", "Delete"), { kind: "error", key: "shortcuts.reserved", params: { key: "Delete" } }],
    [press("+", "NumpadAdd", { ctrlKey: true }), { kind: "error", key: "shortcuts.zoomNotAllowed" }],
    [press("-", "Minus", { ctrlKey: true }), { kind: "error", key: "shortcuts.zoomNotAllowed" }],
    [press("s", "KeyS", { altKey: true }), { kind: "error", key: "shortcuts.altNotAllowed" }],
    [press("Escape", "Escape"), { kind: "stop" }],
    [press("Shift", "ShiftLeft", { shiftKey: true }), { kind: "ignore" }],
    [press("a", "KeyA", { isComposing: true }), { kind: "ignore" }],
  ])("%o → %o", (event, outcome) => {
    expect(captureOutcome(event)).toEqual(outcome);
  });
});
