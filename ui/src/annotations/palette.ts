// The tool palette of the annotation bar as a plain table: one entry per tool, in palette order,
// with the row it sits in and, for variants, its group. This module holds the table's types and
// rules and the annotation kinds' entries (`ANNOTATION_ENTRIES`) and groups (`ANNOTATION_GROUPS`);
// each other feature exports its own, and `annotate/palette.ts` puts the whole table together. The
// bar, the active-entry rule and the shortcut table all follow the table they are given.
import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import {
  Circle,
  Cloud,
  Highlighter,
  Link2,
  MessageCircle,
  MessageSquare,
  MessageSquareText,
  Minus,
  MousePointer2,
  MoveUpRight,
  Pen,
  Pentagon,
  RectangleHorizontal,
  Spline,
  Square,
  StickyNote,
  Strikethrough,
  Type,
  Underline,
  type LucideIcon,
} from "lucide-react";
import { isRecord, pageStorage, readJson, writeJson } from "./storage";

// Which colour property the colour control sets.
export type ColorRole = "none" | "markup" | "stroke" | "font" | "bubble" | "measure";

export interface ToolDefinition {
  // The tool id; null for the select entry.
  id: string | null;
  row: number;
  group?: string;
  label: string;
  shortLabel?: string;
  hint?: string;
  // Parameters of the label and hint keys (already translated keys are passed as `{{name}}` keys).
  labelParams?: Record<string, string>;
  icon: LucideIcon;
  role: ColorRole;
  stroke?: boolean;
  fill?: boolean;
  dash?: boolean;
  endings?: boolean;
  opacity?: boolean;
  // The viewer tool that draws, when it is not `id`.
  engineTool?: string;
  // What tells this entry apart among entries sharing one viewer tool.
  preset?: Record<string, unknown>;
  // Set on the viewer tool when the entry is picked.
  apply?: Record<string, unknown>;
}

export interface PaletteGroup {
  id: string;
  label: string;
}

// The four shapes of the callout bubble: one viewer tool, told apart by the shape in its extra data.
export const BUBBLE_SHAPE_ENTRIES: [string, string, LucideIcon][] = [
  ["roundRect", "viewer.roundedRectangle", MessageSquare],
  ["rect", "viewer.rectangle", RectangleHorizontal],
  ["oval", "viewer.ellipse", MessageCircle],
  ["cloud", "viewer.cloud", Cloud],
];

const BUBBLE_ENTRIES: ToolDefinition[] = BUBBLE_SHAPE_ENTRIES.map(([shape, name, icon]) => ({
  id: `bubble:${shape}`,
  row: 4,
  group: "bubble",
  label: "viewer.calloutShape",
  shortLabel: "viewer.callout",
  hint: "viewer.calloutShapeHint",
  labelParams: { shape: name },
  icon,
  role: "bubble",
  fill: true,
  engineTool: "bubble",
  preset: { custom: { tvBubble: shape } },
}));

export const ANNOTATION_GROUPS: PaletteGroup[] = [
  { id: "bubble", label: "viewer.callout" },
  { id: "note", label: "updates.sticky" },
  { id: "shape", label: "viewer.shape" },
  { id: "line", label: "viewer.line" },
];

export const ANNOTATION_ENTRIES: ToolDefinition[] = [
  { id: null, row: 1, label: "viewer.select", hint: "viewer.selectHint", icon: MousePointer2, role: "none" },
  { id: "highlight", row: 2, label: "viewer.highlight", hint: "viewer.highlightHint", icon: Highlighter, role: "markup" },
  { id: "underline", row: 2, label: "viewer.underline", icon: Underline, role: "markup" },
  { id: "strikeout", row: 2, label: "viewer.strikeout", icon: Strikethrough, role: "markup" },
  { id: "ink", row: 3, label: "updates.pen", icon: Pen, role: "stroke", stroke: true, opacity: true },
  { id: "inkHighlighter", row: 3, label: "updates.highlighter", icon: Highlighter, role: "stroke", stroke: true },
  { id: "freeText", row: 4, label: "viewer.textTool", hint: "viewer.textHint", icon: Type, role: "font" },
  ...BUBBLE_ENTRIES,
  { id: "tag", row: 4, group: "note", label: "updates.sticky", hint: "updates.stickyHint", icon: StickyNote, role: "font" },
  {
    id: "textComment",
    row: 4,
    group: "note",
    label: "updates.comment",
    shortLabel: "updates.comment",
    hint: "updates.commentHint",
    icon: MessageSquareText,
    role: "stroke",
  },
  { id: "link", row: 4, label: "updates.link", hint: "updates.linkHint", icon: Link2, role: "none" },
  {
    id: "square",
    row: 5,
    group: "shape",
    label: "viewer.rectangle",
    icon: Square,
    role: "stroke",
    stroke: true,
    fill: true,
    dash: true,
    engineTool: "square",
    preset: { cloudyBorderIntensity: 0 },
  },
  { id: "circle", row: 5, group: "shape", label: "viewer.ellipse", hint: "viewer.ellipseHint", icon: Circle, role: "stroke", stroke: true, fill: true, dash: true },
  { id: "polygon", row: 5, group: "shape", label: "viewer.polygon", hint: "viewer.polygonHint", icon: Pentagon, role: "stroke", stroke: true, fill: true, dash: true },
  {
    id: "cloud",
    row: 5,
    group: "shape",
    label: "viewer.cloud",
    hint: "viewer.cloudHint",
    icon: Cloud,
    role: "stroke",
    stroke: true,
    fill: true,
    engineTool: "square",
    preset: { cloudyBorderIntensity: 1.5 },
    apply: { strokeStyle: PdfAnnotationBorderStyle.SOLID, strokeDashArray: [] },
  },
  { id: "line", row: 5, group: "line", label: "updates.line", icon: Minus, role: "stroke", stroke: true, dash: true, endings: true, opacity: true },
  {
    id: "polyline",
    row: 5,
    group: "line",
    label: "updates.polyline",
    hint: "updates.polylineHint",
    icon: Spline,
    role: "stroke",
    stroke: true,
    dash: true,
    endings: true,
    opacity: true,
  },
  { id: "lineArrow", row: 5, group: "line", label: "updates.arrow", icon: MoveUpRight, role: "stroke", stroke: true, dash: true, endings: true, opacity: true },
];

export function engineToolOf(entry: ToolDefinition): string | null {
  return entry.engineTool ?? entry.id;
}

export function findEntry(id: string, entries: readonly ToolDefinition[]): ToolDefinition | undefined {
  return entries.find((e) => e.id === id);
}

export function groupOf(id: string, groups: readonly PaletteGroup[]): PaletteGroup | undefined {
  return groups.find((g) => g.id === id);
}

// A row of the bar: single tools and groups of variants, in table order.
export type PaletteItem = { kind: "tool"; entry: ToolDefinition } | { kind: "group"; group: PaletteGroup; entries: ToolDefinition[] };

export function paletteRows(entries: readonly ToolDefinition[], groups: readonly PaletteGroup[]): PaletteItem[][] {
  const rows = new Map<number, PaletteItem[]>();
  for (const entry of entries) {
    const row = rows.get(entry.row) ?? [];
    rows.set(entry.row, row);
    const group = entry.group ? groupOf(entry.group, groups) : undefined;
    if (!group) {
      row.push({ kind: "tool", entry });
      continue;
    }
    const existing = row.find((item) => item.kind === "group" && item.group.id === group.id);
    if (existing && existing.kind === "group") existing.entries.push(entry);
    else row.push({ kind: "group", group, entries: [entry] });
  }
  return [...rows.entries()].sort(([a], [b]) => a - b).map(([, items]) => items);
}

type Defaults = Record<string, unknown>;

function presetMatches(preset: Record<string, unknown>, defaults: Defaults): boolean {
  return Object.entries(preset).every(([key, want]) => {
    if (key === "custom" && isRecord(want)) {
      const custom = isRecord(defaults.custom) ? defaults.custom : {};
      return Object.entries(want).every(([k, v]) => (custom[k] ?? null) === v);
    }
    const have = defaults[key];
    return (have === undefined && typeof want === "number" ? 0 : have) === want;
  });
}

// The entry that shows as pressed: among the entries drawn by the active viewer tool, the first
// whose preset matches the tool's defaults, else the first of them; the select entry without a tool.
// While redaction marks areas none is pressed, not even the select entry.
export function activeEntry(
  activeToolId: string | null,
  defaultsOf: (toolId: string) => Defaults | undefined,
  entries: readonly ToolDefinition[],
  redacting = false,
): ToolDefinition | undefined {
  if (redacting) return undefined;
  if (!activeToolId) return entries.find((e) => e.id === null);
  const candidates = entries.filter((e) => e.id !== null && engineToolOf(e) === activeToolId);
  const defaults = defaultsOf(activeToolId) ?? {};
  return candidates.find((e) => e.preset && presetMatches(e.preset, defaults)) ?? candidates[0];
}

// The defaults to set on the viewer tool when an entry is picked: `apply`, plus the preset merged
// with the tool's current defaults (extra data key by key); undefined when nothing changes.
export function pickPatch(entry: ToolDefinition, current: Defaults | undefined): Defaults | undefined {
  if (!entry.preset && !entry.apply) return undefined;
  const patch: Defaults = { ...entry.apply };
  for (const [key, value] of Object.entries(entry.preset ?? {})) {
    if (key === "custom" && isRecord(value)) patch.custom = { ...(isRecord(current?.custom) ? current.custom : {}), ...value };
    else patch[key] = value;
  }
  return patch;
}

// The tool last picked in each group, remembered across reloads.
export const TOOL_GROUPS_KEY = "tavlendo.toolGroups.v1";

export function readGroupChoices(storage: Storage | null = pageStorage()): Record<string, string> {
  const value = readJson(storage, TOOL_GROUPS_KEY);
  if (!isRecord(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((e): e is [string, string] => typeof e[1] === "string"));
}

export function recordGroupChoice(groupId: string, toolId: string, storage: Storage | null = pageStorage()): void {
  writeJson(storage, TOOL_GROUPS_KEY, { ...readGroupChoices(storage), [groupId]: toolId });
}

// The tool a group button shows: the group's active tool, else the remembered one, else the first.
export function shownGroupEntry(entries: readonly ToolDefinition[], active: ToolDefinition | undefined, remembered: string | undefined): ToolDefinition {
  if (active && entries.includes(active)) return active;
  return entries.find((e) => e.id === remembered) ?? entries[0];
}
