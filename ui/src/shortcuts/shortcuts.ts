// Keyboard commands with their default keys, the user's reassignments (stored in the page's
// storage), the text form of a key press and how a press finds its command.
import { createStore } from "zustand/vanilla";
import { PALETTE } from "../annotate/palette";
import type { ToolDefinition } from "../annotations/palette";
import { pageStorage } from "../annotations/storage";

export type ShortcutGroup = "general" | "document" | "view" | "mode" | "tools";

export interface ShortcutCommand {
  id: string;
  group: ShortcutGroup;
  defaultKey: string | null;
  label: string;
}

export const TOOL_COMMAND_PREFIX = "tool:";

// One command per tool of the palette, in palette order.
export function toolCommands(entries: readonly ToolDefinition[]): ShortcutCommand[] {
  return entries
    .filter((e): e is ToolDefinition & { id: string } => e.id !== null)
    .map((e) => ({ id: `${TOOL_COMMAND_PREFIX}${e.id}`, group: "tools", label: e.label, defaultKey: null }));
}

export const BASE_COMMANDS: readonly ShortcutCommand[] = [
  { id: "open", group: "general", label: "support.keys.open", defaultKey: "Ctrl+O" },
  { id: "save", group: "document", label: "support.keys.save", defaultKey: "Ctrl+S" },
  { id: "saveAs", group: "document", label: "support.keys.saveAs", defaultKey: "Ctrl+Shift+S" },
  { id: "print", group: "document", label: "support.keys.print", defaultKey: "Ctrl+P" },
  { id: "closeTab", group: "document", label: "support.keys.closeTab", defaultKey: "Ctrl+W" },
  { id: "search", group: "view", label: "support.keys.find", defaultKey: "Ctrl+F" },
  { id: "gotoPage", group: "view", label: "support.keys.goTo", defaultKey: "Ctrl+G" },
  { id: "fitPage", group: "view", label: "shortcuts.cmd.fitPage", defaultKey: "Ctrl+0" },
  { id: "actualSize", group: "view", label: "support.keys.actualSize", defaultKey: "Ctrl+1" },
  { id: "fitWidth", group: "view", label: "support.keys.fitWidth", defaultKey: "Ctrl+2" },
  { id: "hand", group: "view", label: "support.keys.pan", defaultKey: "H" },
  { id: "sidebar", group: "view", label: "support.keys.sidebar", defaultKey: "F4" },
  { id: "mode:view", group: "mode", label: "shortcuts.cmd.modeView", defaultKey: null },
  { id: "mode:annotate", group: "mode", label: "shortcuts.cmd.modeAnnotate", defaultKey: null },
  { id: "mode:pages", group: "mode", label: "shortcuts.cmd.modePages", defaultKey: null },
];

export const SHORTCUT_COMMANDS: readonly ShortcutCommand[] = [...BASE_COMMANDS, ...toolCommands(PALETTE)];

export const SHORTCUT_GROUPS: readonly { id: ShortcutGroup; label: string }[] = [
  { id: "general", label: "support.keys.general" },
  { id: "document", label: "shortcuts.group.document" },
  { id: "view", label: "shortcuts.group.view" },
  { id: "mode", label: "shortcuts.group.mode" },
  { id: "tools", label: "shortcuts.group.tools" },
];

export const SHORTCUTS_STORAGE_KEY = "tavlendo.shortcuts.v1";

const IGNORED_KEYS = new Set(["Control", "Shift", "Alt", "Meta", "CapsLock", "Process", "Unidentified", "Dead"]);

export type KeyLike = Pick<KeyboardEvent, "key" | "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey">;

// "Ctrl+Shift+S", "F4", "ArrowUp", …; null when the press has no text (Alt held, a modifier alone).
export function keyText(event: KeyLike): string | null {
  if (event.altKey || IGNORED_KEYS.has(event.key)) return null;
  let key: string;
  const letter = /^Key([A-Z])$/.exec(event.code);
  const digit = /^(?:Digit|Numpad)([0-9])$/.exec(event.code);
  if (letter) key = letter[1];
  else if (digit) key = digit[1];
  else if (/^F([1-9]|1[0-9]|2[0-4])$/.test(event.key)) key = event.key;
  else if (event.key === " ") key = "Space";
  else if ([...event.key].length === 1) key = event.key.toUpperCase();
  else key = event.key;
  return `${event.ctrlKey || event.metaKey ? "Ctrl+" : ""}${event.shiftKey ? "Shift+" : ""}${key}`;
}

// A key that types in a text field: no Ctrl and no function key.
export function isPlainKey(text: string): boolean {
  if (text.startsWith("Ctrl+")) return false;
  return !/^(Shift\+)?F([1-9]|1[0-9]|2[0-4])$/.test(text);
}

export type Overrides = Record<string, string | null>;

function readOverrides(storage: Storage | null): Overrides {
  try {
    const raw = storage?.getItem(SHORTCUTS_STORAGE_KEY);
    if (!raw) return {};
    const value: unknown = JSON.parse(raw);
    if (!value || typeof value !== "object" || Array.isArray(value)) return {};
    const out: Overrides = {};
    for (const [id, key] of Object.entries(value as Record<string, unknown>)) {
      if (typeof key === "string" || key === null) out[id] = key;
    }
    return out;
  } catch {
    return {};
  }
}

export function createShortcutStore(storage: Storage | null = pageStorage(), commands: readonly ShortcutCommand[] = SHORTCUT_COMMANDS) {
  const store = createStore<{ overrides: Overrides }>(() => ({ overrides: readOverrides(storage) }));
  const byId = new Map(commands.map((c) => [c.id, c]));

  function effectiveKey(id: string): string | null {
    const overrides = store.getState().overrides;
    if (Object.prototype.hasOwnProperty.call(overrides, id)) return overrides[id];
    return byId.get(id)?.defaultKey ?? null;
  }

  function publish(overrides: Overrides): void {
    try {
      if (Object.keys(overrides).length === 0) storage?.removeItem(SHORTCUTS_STORAGE_KEY);
      else storage?.setItem(SHORTCUTS_STORAGE_KEY, JSON.stringify(overrides));
    } catch (failure) {
      console.error("shortcuts not stored", failure);
    }
    store.setState({ overrides });
  }

  return {
    store,
    commands,
    effectiveKey,
    commandForKey(event: KeyLike): ShortcutCommand | null {
      const text = keyText(event);
      if (text === null) return null;
      return commands.find((c) => effectiveKey(c.id) === text) ?? null;
    },
    // Gives `id` the key (or none); answers the label of the last command it took the key from.
    assignKey(id: string, key: string | null): string | null {
      const overrides: Overrides = { ...store.getState().overrides };
      let displaced: string | null = null;
      if (key !== null) {
        for (const c of commands) {
          if (c.id !== id && effectiveKey(c.id) === key) {
            overrides[c.id] = null;
            displaced = c.label;
          }
        }
      }
      if (key === byId.get(id)?.defaultKey) delete overrides[id];
      else overrides[id] = key;
      for (const [other, value] of Object.entries(overrides)) {
        if (value === (byId.get(other)?.defaultKey ?? null)) delete overrides[other];
      }
      publish(overrides);
      return displaced;
    },
    resetShortcuts(): void {
      publish({});
    },
  };
}

export type ShortcutStore = ReturnType<typeof createShortcutStore>;

export const shortcuts: ShortcutStore = createShortcutStore();
