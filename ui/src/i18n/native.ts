// The text of a back-end error: its key translated when the Japanese dictionary has the key (the
// dictionaries share one key set), else the back end's own message as it came. Only parameters whose
// values are texts or finite numbers are passed on.
import { hasKey, translate } from "./i18n";

export function translateNativeMessage(messageKey: unknown, params: unknown, fallback: string): string {
  if (typeof messageKey !== "string" || !hasKey("ja", messageKey)) return fallback;
  const clean: Record<string, string | number> = {};
  if (params && typeof params === "object" && !Array.isArray(params)) {
    for (const [name, value] of Object.entries(params as Record<string, unknown>)) {
      if (typeof value === "string" || (typeof value === "number" && Number.isFinite(value))) clean[name] = value;
    }
  }
  return translate(messageKey, clean);
}
