// The language picker: compact in the top strip, full on the home screen.
import { Globe } from "lucide-react";
import { useId } from "react";
import { useT } from "./i18n";
import { PREFERENCES, setPreference, useLocale, type Preference } from "./locale";

export const LANGUAGE_LABEL = "Language / 言語 / Хэл";

// The order of the choices: system, English, Japanese, Mongolian; language names are the same in every UI language.
const ORDER: readonly Preference[] = ["system", "en", "ja", "mn"];
const NAMES: Record<Exclude<Preference, "system">, string> = { ja: "日本語", en: "English", mn: "Монгол" };

function LanguageSelect({ id, className }: { id?: string; className?: string }) {
  const t = useT();
  const { preference } = useLocale();
  return (
    <select
      id={id}
      className={className}
      aria-label={LANGUAGE_LABEL}
      value={preference}
      onChange={(event) => setPreference(event.target.value)}
    >
      {ORDER.filter((p) => PREFERENCES.includes(p)).map((p) => (
        <option key={p} value={p}>
          {p === "system" ? t("core.system") : NAMES[p]}
        </option>
      ))}
    </select>
  );
}

export function CompactLanguagePicker() {
  const t = useT();
  return (
    <label className="tv-compact-language" title={t("core.language")}>
      <Globe size={16} aria-hidden="true" />
      <LanguageSelect className="tv-field tv-field-compact" />
    </label>
  );
}

export function FullLanguagePicker() {
  const t = useT();
  const { storageAvailable } = useLocale();
  const id = useId();
  return (
    <section className="tv-language-full">
      <label htmlFor={id} className="tv-language-heading">
        {t("core.language")} · {LANGUAGE_LABEL}
      </label>
      <LanguageSelect id={id} className="tv-field" />
      <p className="tv-help">{t("core.languageHelp")}</p>
      {!storageAvailable && <p className="tv-help tv-warning">{t("core.languageSession")}</p>}
    </section>
  );
}
