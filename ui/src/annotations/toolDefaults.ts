// The last used style of each tool, kept in the page's storage and given back to the viewer's
// tools when the window's plug-ins are ready.
import { isRecord, pageStorage, readJson, writeJson } from "./storage";

export const TOOL_DEFAULTS_KEY = "tavlendo.toolDefaults.v1";

// The style properties that are remembered, in this order.
export const STORED_PROPERTIES = [
  "color",
  "strokeColor",
  "fontColor",
  "backgroundColor",
  "strokeWidth",
  "strokeStyle",
  "strokeDashArray",
  "opacity",
  "fontSize",
  "fontFamily",
  "lineEndings",
  "textAlign",
  "verticalAlign",
] as const;

export const STORED_CUSTOM_KEYS = ["tvFont", "tvArrow", "tvNoStroke"] as const;

// Tools whose style is never remembered (their look is given at use).
export const UNSTORED_TOOLS: ReadonlySet<string> = new Set(["stamp", "signature", "redact", "link"]);

export type Style = Record<string, unknown>;

// The remembered part of a style; undefined when nothing of it is remembered.
export function pick(style: Style): Style | undefined {
  const out: Style = {};
  for (const key of STORED_PROPERTIES) if (style[key] !== undefined) out[key] = style[key];
  if (isRecord(style.custom)) {
    const custom: Style = {};
    for (const key of STORED_CUSTOM_KEYS) if (style.custom[key] !== undefined) custom[key] = style.custom[key];
    if (Object.keys(custom).length > 0) out.custom = custom;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

// The part of a tool list the store needs: its tools and a way to set their defaults.
export interface ToolTarget {
  getTools(): readonly { id: string; defaults: object }[];
  setToolDefaults(toolId: string, patch: Style): void;
}

export function createToolDefaultsStore(storage: Storage | null = pageStorage()) {
  function readAll(): Record<string, Style> {
    const value = readJson(storage, TOOL_DEFAULTS_KEY);
    if (!isRecord(value)) return {};
    const out: Record<string, Style> = {};
    for (const [id, style] of Object.entries(value)) {
      const picked = isRecord(style) ? pick(style) : undefined;
      if (picked) out[id] = picked;
    }
    return out;
  }

  return {
    pick,
    read(toolId: string): Style | undefined {
      return UNSTORED_TOOLS.has(toolId) ? undefined : readAll()[toolId];
    },
    save(toolId: string, style: Style): void {
      const picked = pick(style);
      if (UNSTORED_TOOLS.has(toolId) || !picked) return;
      const all = readAll();
      const before = all[toolId] ?? {};
      const merged: Style = { ...before, ...picked };
      if (isRecord(before.custom) || isRecord(picked.custom)) {
        merged.custom = { ...(isRecord(before.custom) ? before.custom : {}), ...(isRecord(picked.custom) ? picked.custom : {}) };
      }
      all[toolId] = pick(merged) ?? {};
      writeJson(storage, TOOL_DEFAULTS_KEY, all);
    },
    // Gives every known tool its remembered style, the extra data merged over the tool's own.
    applyAll(target: ToolTarget): void {
      const tools = new Map(target.getTools().map((t) => [t.id, t.defaults as Style]));
      for (const [id, style] of Object.entries(readAll())) {
        const defaults = tools.get(id);
        if (!defaults || UNSTORED_TOOLS.has(id)) continue;
        const patch: Style = { ...style };
        if (isRecord(style.custom)) patch.custom = { ...(isRecord(defaults.custom) ? defaults.custom : {}), ...style.custom };
        target.setToolDefaults(id, patch);
      }
    },
  };
}

export type ToolDefaultsStore = ReturnType<typeof createToolDefaultsStore>;

export const toolDefaults: ToolDefaultsStore = createToolDefaultsStore();
