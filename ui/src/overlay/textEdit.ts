// The text-edit dialog's rules: the font and baseline of the selected text, the size the new line gets,
// and the box in the page space the back end draws in.
import { classifyFontName as classifyFont } from "../annotations/fonts";

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const TEXT_EDIT_COLOURS: { key: string; value: [number, number, number] }[] = [
  { key: "viewer.black", value: [0, 0, 0] },
  { key: "viewer.red", value: [0.85, 0.1, 0.1] },
  { key: "viewer.blue", value: [0.08, 0.3, 0.75] },
];

const SUBSET = /^[A-Z]{6}\+/;

// A PDF font name to the key of one of the fonts the back end can embed.
export function classifyFontName(name: string): string {
  return classifyFont(name).key;
}

export interface TextRunLike {
  rect: { origin: { x: number; y: number }; size: { width: number; height: number } };
  font: { name: string; familyName: string; weight: number };
  fontSize: number;
}

export interface SourceFont {
  family: string;
  size: number;
  key: string;
}

const centre = (b: Box) => ({ x: b.x + b.width / 2, y: b.y + b.height / 2 });
const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const boxOf = (r: TextRunLike["rect"]): Box => ({ x: r.origin.x, y: r.origin.y, width: r.size.width, height: r.size.height });

// The font of the run nearest the selection's centre among those that name a font and overlap it.
export function sourceFontOf(runs: TextRunLike[], bbox: Box): SourceFont | null {
  const c = centre(bbox);
  let best: TextRunLike | null = null;
  let bestDistance = Infinity;
  for (const run of runs) {
    if (!run.font?.name || !overlaps(boxOf(run.rect), bbox)) continue;
    const rc = centre(boxOf(run.rect));
    const d = Math.hypot(rc.x - c.x, rc.y - c.y);
    if (d < bestDistance) {
      bestDistance = d;
      best = run;
    }
  }
  if (!best) return null;
  const { name, familyName, weight } = best.font;
  const bold = weight >= 600 && weight <= 1000;
  const classify = (text: string) => classifyFontName(bold && !/bold/i.test(text) ? `${text}-Bold` : text);
  let key = classify(name);
  if (key.startsWith("gothic") && familyName) key = classify(familyName);
  return { family: familyName || name.replace(SUBSET, ""), size: Math.round(best.fontSize * 10) / 10, key };
}

export interface GlyphLike {
  origin: { x: number; y: number };
  size: { width: number; height: number };
}

// The median of the glyphs' estimated baselines inside the box; null without such glyphs.
export function baselineOf(glyphs: GlyphLike[], bbox: Box): number | null {
  const lines = glyphs
    .filter((g) => {
      if (!(g.size.height > 0)) return false;
      const cx = g.origin.x + g.size.width / 2;
      const cy = g.origin.y + g.size.height / 2;
      return cx >= bbox.x && cx <= bbox.x + bbox.width && cy >= bbox.y && cy <= bbox.y + bbox.height;
    })
    .map((g) => g.origin.y + g.size.height - g.size.height * 0.12)
    .sort((a, b) => a - b);
  return lines.length === 0 ? null : lines[Math.floor(lines.length / 2)];
}

export function isSingleLine(text: string, bbox: Box, size: number): boolean {
  return !text.includes("\n") && bbox.height < 2 * size;
}

// The font size of the new text: one line shrinks to fit its box, down to 60 %.
export function textEditFontSize(text: string, bbox: Box, size: number): number {
  if (!isSingleLine(text, bbox, size)) return size;
  let est = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    est += (code >= 0x20 && code <= 0x7e) || (code >= 0xff61 && code <= 0xff9f) ? 0.5 : 1;
  }
  est *= size;
  return est > bbox.width ? Math.max((size * bbox.width) / est, size * 0.6) : size;
}

// A box in the shown page (rotated by the page's quarter turns, top-left origin) in the unrotated page
// space, top-left origin, of a page `width` × `height` points unrotated.
export function unrotateBox(box: Box, quarterTurns: number, width: number, height: number): Box {
  const r = ((quarterTurns % 4) + 4) % 4;
  if (r === 1) return { x: box.y, y: height - (box.x + box.width), width: box.height, height: box.width };
  if (r === 2) return { x: width - (box.x + box.width), y: height - (box.y + box.height), width: box.width, height: box.height };
  if (r === 3) return { x: width - (box.y + box.height), y: box.x, width: box.height, height: box.width };
  return box;
}
