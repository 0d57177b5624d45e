// A dictionary module is written as rows: key → [Japanese, English, Mongolian], so that the three
// languages cannot drift apart in their key sets.
export type Row = readonly [ja: string, en: string, mn: string];
export type Rows = Readonly<Record<string, Row>>;
export type Dictionary = Record<string, string>;

export function split(rows: Rows): { ja: Dictionary; en: Dictionary; mn: Dictionary } {
  const out = { ja: {} as Dictionary, en: {} as Dictionary, mn: {} as Dictionary };
  for (const [key, [ja, en, mn]] of Object.entries(rows)) {
    out.ja[key] = ja;
    out.en[key] = en;
    out.mn[key] = mn;
  }
  return out;
}
