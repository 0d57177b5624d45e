import { describe, expect, test } from "vitest";
import { memoryStorage } from "../testing/memoryStorage";
import { createShortcutStore, isPlainKey, keyText, SHORTCUT_COMMANDS, SHORTCUTS_STORAGE_KEY, type KeyLike } from "./shortcuts";

function press(key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike {
  return { key, code, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods };
}

describe("keyText", () => {
  test.each([
    [press("s", "KeyS", { ctrlKey: true }), "Ctrl+S"],
    [press("S", "KeyS", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+S"],
    // A letter by its physical key, whatever the layout or input method types.
    [press("ы", "KeyS", { ctrlKey: true }), "Ctrl+S"],
    [press("0", "Digit0", { metaKey: true }), "Ctrl+0"],
    [press("End", "Numpad1"), "1"],
    [press("F4", "F4"), "F4"],
    [press(" ", "Space", { shiftKey: true }), "Shift+Space"],
    [press("+", "Equal", { ctrlKey: true, shiftKey: true }), "Ctrl+Shift++"],
    [press("ArrowUp", "ArrowUp"), "ArrowUp"],
    [press("h", "KeyH"), "H"],
    [press("s", "KeyS", { ctrlKey: true, altKey: true }), null],
    [press("Control", "ControlLeft", { ctrlKey: true }), null],
    [press("Process", "KeyA"), null],
  ])("%o → %s", (event, text) => {
    expect(keyText(event)).toBe(text);
  });

  test.each([
    ["H", true],
    ["Shift+H", true],
    ["Delete", true],
    ["Ctrl+S", false],
    ["F4", false],
    ["Shift+F12", false],
    ["F25", true],
  ])("isPlainKey(%s) is %s", (text, plain) => {
    expect(isPlainKey(text)).toBe(plain);
  });
});

describe("ShortcutStore", () => {
  test("commandForKey finds the command by its effective key", () => {
    const s = createShortcutStore(memoryStorage());
    expect(s.commandForKey(press("s", "KeyS", { ctrlKey: true }))?.id).toBe("save");
    expect(s.commandForKey(press("S", "KeyS", { ctrlKey: true, shiftKey: true }))?.id).toBe("saveAs");
    expect(s.commandForKey(press("x", "KeyX", { ctrlKey: true }))).toBeNull();
    expect(s.commandForKey(press("s", "KeyS", { ctrlKey: true, altKey: true }))).toBeNull();
  });

  test("assigning a taken key unassigns its holder, and the holder's label is answered", () => {
    const storage = memoryStorage();
    const s = createShortcutStore(storage);
    expect(s.assignKey("print", "Ctrl+O")).toBe("support.keys.open");
    expect(s.effectiveKey("open")).toBeNull();
    expect(s.commandForKey(press("o", "KeyO", { ctrlKey: true }))?.id).toBe("print");
    expect(JSON.parse(storage.getItem(SHORTCUTS_STORAGE_KEY)!)).toEqual({ open: null, print: "Ctrl+O" });
  });

  test("a key set to nothing and back to its default leaves no stored entry", () => {
    const storage = memoryStorage();
    const s = createShortcutStore(storage);
    s.assignKey("fitPage", null);
    expect(s.effectiveKey("fitPage")).toBeNull();
    s.assignKey("fitPage", "Ctrl+0");
    expect(storage.getItem(SHORTCUTS_STORAGE_KEY)).toBeNull();
    expect(s.effectiveKey("fitPage")).toBe("Ctrl+0");
  });

  test.each([["[1,2]"], ["not json"], ['"text"'], ["null"]])("a stored %s reads as no overrides", (raw) => {
    const storage = memoryStorage();
    storage.setItem(SHORTCUTS_STORAGE_KEY, raw);
    expect(createShortcutStore(storage).effectiveKey("save")).toBe("Ctrl+S");
  });

  test("assigning a command its own default drops its override, and overrides equal to a default go too", () => {
    const storage = memoryStorage();
    const s = createShortcutStore(storage);
    s.assignKey("save", "Ctrl+Shift+P");
    s.assignKey("tool:ink", "P");
    expect(Object.keys(s.store.getState().overrides)).toHaveLength(2);
    s.assignKey("save", "Ctrl+S");
    expect(s.store.getState().overrides).toEqual({ "tool:ink": "P" });
    s.assignKey("tool:ink", null);
    expect(storage.getItem(SHORTCUTS_STORAGE_KEY)).toBeNull();
  });

  test("two commands never share a key after an assignment", () => {
    const s = createShortcutStore(memoryStorage());
    s.assignKey("tool:ink", "P");
    s.assignKey("tool:highlight", "P");
    s.assignKey("print", "F4");
    s.assignKey("sidebar", "P");
    const keys = s.commands.map((c) => s.effectiveKey(c.id)).filter((k) => k !== null);
    expect(new Set(keys).size).toBe(keys.length);
    expect(s.effectiveKey("sidebar")).toBe("P");
    expect(s.effectiveKey("print")).toBe("F4");
    expect(s.effectiveKey("tool:highlight")).toBeNull();
  });

  test("the tools group lists the palette's tools in palette order, without the select entry", () => {
    const tools = SHORTCUT_COMMANDS.filter((c) => c.group === "tools").map((c) => c.id);
    expect(tools.slice(0, 4)).toEqual(["tool:highlight", "tool:underline", "tool:strikeout", "tool:ink"]);
    expect(tools).toContain("tool:cloud");
    expect(SHORTCUT_COMMANDS.find((c) => c.id === "tool:ink")?.label).toBe("updates.pen");
  });
});
