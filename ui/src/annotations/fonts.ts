// The fonts offered for the editor's own texts: four basic faces (standard PDF fonts), eight faces
// of the system's Japanese fonts and four office fonts that only count when their file is present.
// `tvFont` in the extra data names the face; the standard font name tells the basic faces apart.
import { PdfStandardFont } from "@embedpdf/models";
import type { PlatformAdapter } from "../platform/types";

export type FontGroup = "basic" | "windows" | "office";

export interface FontChoice {
  key: string;
  // A dictionary key for the basic faces, the face's own name for the others.
  label: string;
  translated: boolean;
  standardFont: PdfStandardFont;
  tvFont: string | null;
  group: FontGroup;
  file?: string;
  family?: string;
}

const H = PdfStandardFont.Helvetica;
const T = PdfStandardFont.Times_Roman;

export const FONT_CHOICES: readonly FontChoice[] = [
  { key: "gothic", label: "updates.gothic", translated: true, standardFont: H, tvFont: null, group: "basic" },
  { key: "gothicBold", label: "updates.gothicBold", translated: true, standardFont: PdfStandardFont.Helvetica_Bold, tvFont: null, group: "basic" },
  { key: "mincho", label: "updates.mincho", translated: true, standardFont: T, tvFont: null, group: "basic" },
  { key: "minchoBold", label: "updates.minchoBold", translated: true, standardFont: PdfStandardFont.Times_Bold, tvFont: null, group: "basic" },
  {
    key: "kyokasho", label: "教科書体", translated: false, standardFont: T, tvFont: "kyokasho", group: "windows",
    family: "'UD Digi Kyokasho N', 'UD デジタル 教科書体 N', 'UD Digi Kyokasho N-R', 'UD デジタル 教科書体 N-R', serif",
  },
  { key: "meiryo", label: "メイリオ", translated: false, standardFont: H, tvFont: "meiryo", group: "windows", family: "Meiryo, 'メイリオ', sans-serif" },
  {
    key: "udgothic", label: "BIZ UDゴシック", translated: false, standardFont: H, tvFont: "udgothic", group: "windows",
    family: "'BIZ UDPGothic', 'BIZ UDPゴシック', 'BIZ UDGothic', sans-serif",
  },
  {
    key: "udmincho", label: "BIZ UD明朝", translated: false, standardFont: T, tvFont: "udmincho", group: "windows",
    family: "'BIZ UDPMincho Medium', 'BIZ UDP明朝 Medium', 'BIZ UDMincho Medium', serif",
  },
  {
    key: "yugothic", label: "游ゴシック", translated: false, standardFont: H, tvFont: "yugothic", group: "windows",
    family: "'Yu Gothic Medium', '游ゴシック Medium', 'Yu Gothic', '游ゴシック', sans-serif",
  },
  { key: "yumincho", label: "游明朝", translated: false, standardFont: T, tvFont: "yumincho", group: "windows", family: "'Yu Mincho', '游明朝', serif" },
  { key: "msgothic", label: "MS ゴシック", translated: false, standardFont: H, tvFont: "msgothic", group: "windows", family: "'MS Gothic', 'ＭＳ ゴシック', monospace" },
  { key: "msmincho", label: "MS 明朝", translated: false, standardFont: T, tvFont: "msmincho", group: "windows", family: "'MS Mincho', 'ＭＳ 明朝', serif" },
  {
    key: "hgmaru", label: "HG丸ゴシックM-PRO", translated: false, standardFont: H, tvFont: "hgmaru", group: "office", file: "HGRSMP.TTF",
    family: "'HG丸ｺﾞｼｯｸM-PRO', HGMaruGothicMPRO, sans-serif",
  },
  {
    key: "hgsoei", label: "HG創英角ゴシックUB", translated: false, standardFont: H, tvFont: "hgsoei", group: "office", file: "HGRSGU.TTC",
    family: "'HG創英角ｺﾞｼｯｸUB', HGSoeiKakugothicUB, sans-serif",
  },
  {
    key: "hgkaisho", label: "HG正楷書体-PRO", translated: false, standardFont: T, tvFont: "hgkaisho", group: "office", file: "HGRSKP.TTF",
    family: "'HG正楷書体-PRO', HGSeikaishotaiPRO, serif",
  },
  {
    key: "hggyosho", label: "HG行書体", translated: false, standardFont: T, tvFont: "hggyosho", group: "office", file: "HGRGY.TTC",
    family: "'HG行書体', HGGyoshotai, serif",
  },
];

export const FONT_GROUP_LABELS: Record<FontGroup, string> = {
  basic: "updates.fontBasic",
  windows: "updates.fontWindows",
  office: "updates.fontOffice",
};

export interface FontStyleLike {
  fontFamily?: unknown;
  custom?: unknown;
}

function customOf(style: FontStyleLike): Record<string, unknown> {
  const c = style.custom;
  return typeof c === "object" && c !== null && !Array.isArray(c) ? (c as Record<string, unknown>) : {};
}

// The face of an annotation or a style; undefined for a `tvFont` key the table does not know.
export function fontOf(style: FontStyleLike): FontChoice | undefined {
  const tvFont = customOf(style).tvFont;
  if (typeof tvFont === "string") return FONT_CHOICES.find((f) => f.tvFont === tvFont);
  const family = typeof style.fontFamily === "number" ? style.fontFamily : H;
  return FONT_CHOICES.find((f) => f.group === "basic" && f.standardFont === family);
}

// The style change that gives a text this face.
export function fontPatch(font: FontChoice, custom: unknown): { fontFamily: PdfStandardFont; custom: Record<string, unknown> } {
  return { fontFamily: font.standardFont, custom: { ...customOf({ custom }), tvFont: font.tvFont } };
}

const OPT = "(?:.)?";
const NAMED: readonly [RegExp, string][] = [
  [/hgmaru/, "hgmaru"],
  [new RegExp(`hg${OPT}soeikaku`, "u"), "hgsoei"],
  [new RegExp(`hg${OPT}seikaisho`, "u"), "hgkaisho"],
  [new RegExp(`hg${OPT}gyosho`, "u"), "hggyosho"],
  [/uddigikyokasho|教科書/u, "kyokasho"],
  [new RegExp(`bizud${OPT}mincho`, "u"), "udmincho"],
  [new RegExp(`bizud${OPT}gothic`, "u"), "udgothic"],
  [/yumincho|游明朝/u, "yumincho"],
  [/yugothic|游ゴシック/u, "yugothic"],
  [/meiryo|メイリオ/u, "meiryo"],
];

// The table's face for a PDF font name (e.g. "ABCDEF+MS-PMincho-Bold" → minchoBold).
export function classifyFontName(name: string): FontChoice {
  const plain = name.replace(/^[A-Z]{6}\+/, "").replace(/[\s_,-]/g, "").toLowerCase();
  let key: string | undefined = NAMED.find(([pattern]) => pattern.test(plain))?.[1];
  if (!key) {
    const bold = /bold|heavy|black/.test(plain) || /(bd|w[6-9]|ub)$/.test(plain);
    if (/(?:ms(?:p|ui)?mincho|ｍｓｐ?明朝)/u.test(plain)) key = bold ? "minchoBold" : "msmincho";
    else if (/(?:ms(?:p|ui)?gothic|ｍｓｐ?ゴシック)/u.test(plain)) key = bold ? "gothicBold" : "msgothic";
    else if (/mincho|明朝|ryumin|serif|times|kozmin|heiseimin|century/u.test(plain) && !plain.includes("sans")) key = bold ? "minchoBold" : "mincho";
    else key = bold ? "gothicBold" : "gothic";
  }
  return FONT_CHOICES.find((f) => f.key === key) ?? FONT_CHOICES[0];
}

const SELECTORS = (attr: string) => `.tv-ft${attr} > div > span, .tv-bubble${attr} .tv-bubble-text`;

// The style sheet that shows own texts in their face on screen.
export function fontCss(): string {
  const rules = [`${SELECTORS("[data-tv-font]")} { font-weight: normal !important; font-style: normal !important; }`];
  for (const font of FONT_CHOICES) {
    if (font.family && font.tvFont) rules.push(`${SELECTORS(`[data-tv-font='${font.tvFont}']`)} { font-family: ${font.family} !important; }`);
  }
  return rules.join("\n");
}

export const FONT_CSS_ID = "tv-font-css";

export function installFontCss(doc: Document = document): void {
  if (doc.getElementById(FONT_CSS_ID)) return;
  const style = doc.createElement("style");
  style.id = FONT_CSS_ID;
  style.textContent = fontCss();
  doc.head.appendChild(style);
}

// Which office font files exist, asked once per page; every office font counts as missing when the
// question fails.
let presence: Promise<Record<string, boolean>> | null = null;

export function officeFontPresence(platform: PlatformAdapter): Promise<Record<string, boolean>> {
  if (!presence) {
    const office = FONT_CHOICES.filter((f) => f.file);
    presence = platform.fontsPresent(office.map((f) => f.file as string)).then(
      (answer) => Object.fromEntries(office.map((f, i) => [f.key, answer[i] === true])),
      () => Object.fromEntries(office.map((f) => [f.key, false])),
    );
  }
  return presence;
}

// The faces a font select lists: all but the office fonts whose file is missing (unless current).
export function listedFonts(present: Record<string, boolean>, current: FontChoice | undefined): FontChoice[] {
  return FONT_CHOICES.filter((f) => f.group !== "office" || present[f.key] === true || f.key === current?.key);
}
