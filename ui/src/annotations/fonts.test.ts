import { PdfStandardFont } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { classifyFontName, FONT_CHOICES, fontCss, fontOf, fontPatch, listedFonts } from "./fonts";

describe("classifyFontName", () => {
  test.each([
    ["ABCDEF+MS-PMincho-Bold", "minchoBold"],
    ["MS-PMincho", "msmincho"],
    ["MS UI Gothic", "msgothic"],
    ["MS-Gothic-Bold", "gothicBold"],
    ["ｍｓ明朝", "msmincho"],
    ["ＭＳ Ｐゴシック", "msgothic"],
    ["KozMinPr6N-Regular", "mincho"],
    ["KozMinPr6N-Bold", "minchoBold"],
    ["Ryumin-Light", "mincho"],
    ["Arial", "gothic"],
    ["Arial,Bold", "gothicBold"],
    ["Arial-BoldMT", "gothicBold"],
    ["HiraKakuPro-W6", "gothicBold"],
    ["DejaVuSerif", "mincho"],
    ["NotoSansSerif", "gothic"],
    ["HGSoeiKakugothicUB", "hgsoei"],
    ["HG-MaruGothicMPRO", "hgmaru"],
    ["HGPSeikaishotaiPRO", "hgkaisho"],
    ["HGGyoshotai", "hggyosho"],
    ["UDDigiKyokashoN-R", "kyokasho"],
    ["BIZ-UDPMincho", "udmincho"],
    ["BIZUDGothic-Bold", "udgothic"],
    ["YuMincho-Regular", "yumincho"],
    ["游ゴシック", "yugothic"],
    ["Meiryo-Bold", "meiryo"],
    ["", "gothic"],
  ])("%s → %s", (name, key) => {
    expect(classifyFontName(name).key).toBe(key);
  });
});

describe("fontOf and fontPatch", () => {
  test.each([
    [{ custom: { tvFont: "meiryo" } }, "meiryo"],
    [{ custom: { tvFont: null }, fontFamily: PdfStandardFont.Times_Bold }, "minchoBold"],
    [{}, "gothic"],
    [{ fontFamily: PdfStandardFont.Courier }, undefined],
    [{ custom: { tvFont: "comic" } }, undefined],
  ])("%o → %s", (style, key) => {
    expect(fontOf(style)?.key).toBe(key);
  });

  test("a face's patch sets its standard font and keeps the other extra data", () => {
    const yumincho = FONT_CHOICES.find((f) => f.key === "yumincho")!;
    expect(fontPatch(yumincho, { tvBubble: "oval", tvFont: null })).toEqual({
      fontFamily: PdfStandardFont.Times_Roman,
      custom: { tvBubble: "oval", tvFont: "yumincho" },
    });
    const gothicBold = FONT_CHOICES.find((f) => f.key === "gothicBold")!;
    expect(fontPatch(gothicBold, undefined)).toEqual({ fontFamily: PdfStandardFont.Helvetica_Bold, custom: { tvFont: null } });
  });
});

test("office fonts are listed only when present or current", () => {
  const keys = (fonts: { key: string }[]) => fonts.map((f) => f.key);
  expect(keys(listedFonts({}, undefined))).not.toContain("hgmaru");
  expect(keys(listedFonts({ hgmaru: true }, undefined))).toContain("hgmaru");
  expect(keys(listedFonts({}, FONT_CHOICES.find((f) => f.key === "hgsoei")))).toEqual([...keys(FONT_CHOICES.slice(0, 12)), "hgsoei"]);
});

test("the screen font rules: one reset rule, then one rule per face with a family list", () => {
  const lines = fontCss().split("\n");
  expect(lines[0]).toBe(
    ".tv-ft[data-tv-font] > div > span, .tv-bubble[data-tv-font] .tv-bubble-text { font-weight: normal !important; font-style: normal !important; }",
  );
  expect(lines).toHaveLength(13);
  expect(lines[2]).toBe(
    ".tv-ft[data-tv-font='meiryo'] > div > span, .tv-bubble[data-tv-font='meiryo'] .tv-bubble-text { font-family: Meiryo, 'メイリオ', sans-serif !important; }",
  );
});
