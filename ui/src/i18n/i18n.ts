// The text of every key in the current language. Keys are flat ("core.starting": the dot is no
// separator); plural forms are the key plus "_one" / "_other", chosen by the language's plural rule
// from params.count; "{{name}}" placeholders are filled without escaping (React escapes on display,
// and nothing here is ever rendered as HTML).
import i18next, { type i18n as I18n } from "i18next";
import { initReactI18next, useTranslation } from "react-i18next";
import { dictionaries, type Locale } from "./dictionaries";

export const i18n: I18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  resources: {
    ja: { translation: dictionaries.ja },
    en: { translation: dictionaries.en },
    mn: { translation: dictionaries.mn },
  },
  lng: "ja",
  fallbackLng: "en",
  keySeparator: false,
  nsSeparator: false,
  interpolation: { escapeValue: false, prefix: "{{", suffix: "}}" },
  returnNull: false,
  returnEmptyString: false,
  initAsync: false,
  react: { useSuspense: false },
});

export type TranslateParams = Record<string, unknown>;

export function translate(key: string, params?: TranslateParams): string {
  const text = i18n.t(key, params as Record<string, unknown> | undefined);
  return typeof text === "string" ? text : key;
}

export function hasKey(locale: Locale, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(dictionaries[locale], key);
}

export function setTranslationLocale(locale: Locale): void {
  void i18n.changeLanguage(locale);
}

// translate() for components: re-renders them when the language changes.
export function useT(): (key: string, params?: TranslateParams) => string {
  const { t } = useTranslation();
  return (key, params) => {
    const text = t(key, params as Record<string, unknown> | undefined);
    return typeof text === "string" ? text : key;
  };
}
