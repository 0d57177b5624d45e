// Which pages to print: the range text a person types and the three choices of the print dialog.

export type PrintSelection = { kind: "all" } | { kind: "current"; page: number } | { kind: "pages"; text: string };

// An error as a dictionary key with its parameters.
export interface RangeError {
  key: string;
  params?: Record<string, string | number>;
}

export function isRangeError(value: unknown): value is RangeError {
  return typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as RangeError).key === "string";
}

function normalise(text: string): string {
  return text
    .replace(/[０-９]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xff10 + 0x30))
    .replace(/[－ー―～〜~]/g, "-")
    .replace(/[、，,;；\s]+/g, ",");
}

// The 0-based page indexes of a range text such as "1-3, 5" or "3-", in order of first appearance.
export function parsePageRange(text: string, total: number): number[] | RangeError {
  const parts = normalise(text)
    .split(",")
    .filter((p) => p !== "");
  if (parts.length === 0) return { key: "company038.rangeEmpty" };
  const pages: number[] = [];
  const seen = new Set<number>();
  for (const part of parts) {
    const match = /^(\d+)(?:(-)(\d*))?$/.exec(part);
    if (!match) return { key: "company038.rangeInvalid", params: { part } };
    const a = Number(match[1]);
    const b = match[2] === undefined ? a : match[3] === "" ? total : Number(match[3]);
    if (a < 1 || a > total || b < 1 || b > total) return { key: "company038.rangeBounds", params: { part, total } };
    if (a > b) return { key: "company038.rangeOrder", params: { part } };
    for (let page = a; page <= b; page++) {
      if (!seen.has(page)) {
        seen.add(page);
        pages.push(page - 1);
      }
    }
  }
  return pages;
}

// null means every page in order.
export function pageListForPrint(selection: PrintSelection, total: number): number[] | null | RangeError {
  if (selection.kind === "all") return null;
  if (selection.kind === "current") {
    return selection.page >= 1 && selection.page <= total ? [selection.page - 1] : { key: "company038.rangeCurrentUnknown" };
  }
  const list = parsePageRange(selection.text, total);
  if (isRangeError(list)) return list;
  return list.length === total && list.every((page, i) => page === i) ? null : list;
}

// The list as the viewer's print request takes it: 1-based numbers joined with ",".
export function printPageRangeText(list: number[]): string {
  return list.map((i) => i + 1).join(",");
}
