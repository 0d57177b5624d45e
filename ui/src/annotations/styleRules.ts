// How a choice in the settings row becomes a change of the active tool's defaults.
import { PdfAnnotationLineEnding, type LineEndings } from "@embedpdf/models";
import type { ToolDefinition } from "./palette";
import { isRecord } from "./storage";
import { dashKeyOf, dashPatch, highlightOpacity } from "./styles";

export type Style = Record<string, unknown>;

const same = (a: unknown, b: unknown) => typeof a === "string" && typeof b === "string" && a.toLowerCase() === b.toLowerCase();

// The change for a colour picked in the settings row.
export function colorPatch(entry: ToolDefinition, toolId: string, defaults: Style, color: string): Style {
  switch (entry.role) {
    case "font":
      return { fontColor: color };
    case "markup":
      return toolId === "highlight" ? { color, strokeColor: color, opacity: highlightOpacity(color) } : { color, strokeColor: color };
    case "bubble": {
      const patch: Style = { strokeColor: color };
      if (same(defaults.fontColor, defaults.strokeColor)) patch.fontColor = color.toLowerCase();
      return patch;
    }
    default: {
      const patch: Style = { strokeColor: color };
      if (toolId === "ink" || toolId === "inkHighlighter" || entry.endings) patch.color = color;
      if (toolId === "inkHighlighter") patch.opacity = highlightOpacity(color);
      return patch;
    }
  }
}

// The colour the colour control marks as current, upper-cased.
export function currentColor(entry: ToolDefinition, defaults: Style): string | undefined {
  const value = entry.role === "font" ? defaults.fontColor : entry.role === "markup" ? defaults.color : defaults.strokeColor;
  return typeof value === "string" ? value.toUpperCase() : undefined;
}

export function hasCloudyBorder(defaults: Style): boolean {
  return typeof defaults.cloudyBorderIntensity === "number" && defaults.cloudyBorderIntensity > 0;
}

function extra(defaults: Style): Style {
  return isRecord(defaults.custom) ? defaults.custom : {};
}

// The width the width select shows: 0 for a tool whose shapes have no border.
export function shownWidth(defaults: Style): number | undefined {
  if (extra(defaults).tvNoStroke === true) return 0;
  return typeof defaults.strokeWidth === "number" ? defaults.strokeWidth : undefined;
}

// Width choices: for fill tools without a cloudy border also 0 ("no border").
export function widthChoicesAllowZero(entry: ToolDefinition, defaults: Style): boolean {
  return entry.fill === true && entry.role !== "bubble" && !hasCloudyBorder(defaults);
}

export function widthPatch(entry: ToolDefinition, defaults: Style, width: number): Style {
  const patch: Style = { strokeWidth: width };
  if (entry.fill && entry.role !== "bubble") patch.custom = { ...extra(defaults), tvNoStroke: width === 0 };
  if (width > 0 && entry.dash) {
    const key = dashKeyOf(defaults);
    if (key !== "solid") Object.assign(patch, dashPatch(key, width));
  }
  return patch;
}

export function dashChange(defaults: Style, key: string): Style {
  return { ...dashPatch(key, typeof defaults.strokeWidth === "number" ? defaults.strokeWidth : undefined) };
}

export function endingsOf(defaults: Style): LineEndings {
  const le = isRecord(defaults.lineEndings) ? (defaults.lineEndings as Partial<LineEndings>) : {};
  return { start: le.start ?? PdfAnnotationLineEnding.None, end: le.end ?? PdfAnnotationLineEnding.None };
}

export function endingPatch(defaults: Style, side: "start" | "end", value: PdfAnnotationLineEnding): Style {
  return { lineEndings: { ...endingsOf(defaults), [side]: value } };
}

export function arrowPatch(defaults: Style, factor: number): Style {
  return { custom: { ...extra(defaults), tvArrow: factor } };
}

export function arrowOf(defaults: Style): number {
  const v = Number(extra(defaults).tvArrow);
  return Number.isFinite(v) && v > 0 ? v : 1;
}
