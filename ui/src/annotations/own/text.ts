// Sizes of text boxes and sticky tags: the click box, the height of n lines, the estimated width
// and the size while typing.

export const LINE_FACTOR = 1.18;
export const CLICK_WIDTH = 55;

// Rounded up to one decimal.
const ceil1 = (v: number) => Math.ceil(Math.round(v * 1e6) / 1e5) / 10;

export function textHeight(lines: number, fontSize: number, border: number): number {
  return ceil1(fontSize * LINE_FACTOR * lines + 2 + 2 * border);
}

const HALF_WIDTH = (code: number) => (code >= 0x20 && code <= 0x7e) || (code >= 0xff61 && code <= 0xff9f);

// Half the font size for ASCII and half-width katakana, the font size for anything else.
export function estimatedLineWidth(text: string, fontSize: number): number {
  let width = 0;
  for (const ch of text) width += HALF_WIDTH(ch.codePointAt(0) ?? 0) ? 0.5 * fontSize : fontSize;
  return width;
}

export function clickBoxSize(fontSize: number, border: number, pageWidth: number, pageHeight: number): { width: number; height: number } {
  return { width: Math.min(CLICK_WIDTH + 2 * border, pageWidth), height: Math.min(textHeight(1, fontSize, border), pageHeight) };
}

export interface AutoSizeInput {
  text: string;
  fontSize: number;
  border: number;
  left: number;
  top: number;
  pageWidth: number;
  pageHeight: number;
  measuredWidth: number; // the widest line with the box's font, in points
  visualLines: number;
  // Current width and height when the box was sized by other means (or first auto-size), else none.
  base: { width: number; height: number } | null;
}

// The size of a text box while typing: it widens to the text until 4 pt before the page's right
// edge, then wraps and grows downwards to the page's bottom.
export function autoSize(i: AutoSizeInput): { width: number; height: number } {
  const widest = Math.max(0, ...i.text.split("\n").map((line) => estimatedLineWidth(line, i.fontSize)));
  const base = i.base ? i.base.width : CLICK_WIDTH + 2 * i.border;
  const want = ceil1(Math.max(i.measuredWidth, widest) + 5 + 2 * i.border);
  const width = Math.min(Math.max(base, want), Math.max(CLICK_WIDTH, i.pageWidth - i.left - 4));
  const floor = i.base ? i.base.height : 0;
  const lines = Math.max(i.visualLines, i.text.split("\n").length, 1);
  const height = Math.min(Math.max(floor, textHeight(lines, i.fontSize, i.border)), i.pageHeight - i.top);
  return { width, height };
}

// Contents as committed: non-breaking spaces become spaces.
export function committedText(text: string): string {
  return text.replace(/\u00a0/g, " ");
}
