// The font picker of every place that sets the face of a text: the faces in their groups (basic,
// Windows, office), the office faces only when their file is installed (the current face always).
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { platform } from "../platform";
import { FONT_CHOICES, FONT_GROUP_LABELS, listedFonts, officeFontPresence, type FontChoice, type FontGroup } from "./fonts";

// Which office font files are present (asked once per page).
export function useOfficeFonts(): Record<string, boolean> {
  const [present, setPresent] = useState<Record<string, boolean>>({});
  useEffect(() => {
    let live = true;
    void officeFontPresence(platform).then((p) => live && setPresent(p));
    return () => {
      live = false;
    };
  }, []);
  return present;
}

const GROUPS: readonly FontGroup[] = ["basic", "windows", "office"];

// `current` undefined shows "other" when `allowOther` (a face the table does not know), else the first
// basic face. `id` lets a form's label name the picker.
export function FontPicker({
  current,
  allowOther,
  onPick,
  id,
  testId = "font-select",
}: {
  current: FontChoice | undefined;
  allowOther?: boolean;
  onPick: (font: FontChoice) => void;
  id?: string;
  testId?: string;
}) {
  const t = useT();
  const present = useOfficeFonts();
  const shown = current ?? (allowOther ? undefined : FONT_CHOICES[0]);
  const fonts = listedFonts(present, shown);
  return (
    <select
      id={id}
      className="tv-field tv-style-select tv-font-select"
      title={t("updates.font")}
      aria-label={t("updates.font")}
      value={shown?.key ?? "__other"}
      onChange={(e) => {
        const font = FONT_CHOICES.find((f) => f.key === e.target.value);
        if (font) onPick(font);
      }}
      data-testid={testId}
    >
      {!shown && <option value="__other">{t("updates.other")}</option>}
      {GROUPS.map((g) => {
        const members = fonts.filter((f) => f.group === g);
        if (members.length === 0) return null;
        return (
          <optgroup key={g} label={t(FONT_GROUP_LABELS[g])}>
            {members.map((f) => (
              <option key={f.key} value={f.key} style={f.family ? { fontFamily: f.family } : undefined}>
                {f.translated ? t(f.label) : f.label}
              </option>
            ))}
          </optgroup>
        );
      })}
    </select>
  );
}
