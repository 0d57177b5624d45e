// The dictionaries of the three UI languages, merged from their modules.
import { core, plurals } from "./core";
import { desk } from "./desk";
import { documents } from "./documents";
import { images } from "./images";
import { native } from "./native";
import { organizer } from "./organizer";
import { measure } from "./measure";
import { ownKinds } from "./ownKinds";
import { palette } from "./palette";
import { sidepanel } from "./sidepanel";
import { selection } from "./selection";
import { ocr } from "./ocr";
import { settings } from "./settings";
import { help } from "./help";
import { split, type Dictionary, type Rows } from "./rows";

export type Locale = "ja" | "en" | "mn";
export const LOCALES: readonly Locale[] = ["ja", "en", "mn"];

// Every key belongs to one module: a key written twice would give one of its screens the other's text.
export const dictionaryModules: Readonly<Record<string, Rows>> = {
  core,
  plurals,
  documents,
  images,
  desk,
  selection,
  native,
  palette,
  sidepanel,
  organizer,
  ownKinds,
  measure,
  ocr,
  settings,
  help,
};

function merge(): Record<Locale, Dictionary> {
  const out: Record<Locale, Dictionary> = { ja: {}, en: {}, mn: {} };
  for (const module of Object.values(dictionaryModules)) {
    const parts = split(module);
    for (const locale of LOCALES) Object.assign(out[locale], parts[locale]);
  }
  return out;
}

export const dictionaries: Record<Locale, Dictionary> = merge();
