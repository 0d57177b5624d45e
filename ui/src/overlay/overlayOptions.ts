// The overlay dialog's choices and the request they make: page numbers, header, footer, date and
// watermark stamped on every page.

export const PAGE_NUMBER_POSITIONS = ["none", "bottom-center", "bottom-right", "top-right"] as const;
export type PageNumberPosition = (typeof PAGE_NUMBER_POSITIONS)[number];
export const PAGE_NUMBER_FORMATS = ["{page}", "{page} / {total}", "- {page} -", "P.{page}"] as const;
export const OVERLAY_FONT_SIZES = [8, 9, 10, 12, 14] as const;

export interface OverlayChoices {
  position: PageNumberPosition;
  format: string;
  startNumber: string;
  header: string;
  footer: string;
  date: boolean;
  fontSize: number;
  watermark: string;
  opacity: number; // percent, 5 to 60
}

export const OVERLAY_DEFAULTS: OverlayChoices = {
  position: "bottom-center",
  format: "{page} / {total}",
  startNumber: "1",
  header: "",
  footer: "",
  date: false,
  fontSize: 10,
  watermark: "",
  opacity: 20,
};

export interface OverlayText {
  text: string;
  align: "left" | "center" | "right";
  top: boolean;
  kind?: "number";
}

export interface OverlayOptions {
  texts: OverlayText[];
  watermark: { text: string; fontSize: number; opacity: number; angle: number; color: [number, number, number] } | null;
  fontSize: number;
  margin: number;
  startNumber: number;
  date: string;
}

export function todayText(now: Date): string {
  return `${now.getFullYear()}/${now.getMonth() + 1}/${now.getDate()}`;
}

export function startNumberOf(text: string): number {
  const value = Math.floor(Number(text));
  return Number.isFinite(value) && value >= 1 && text.trim() !== "" ? value : 1;
}

// The request, or null when there is nothing to add.
export function overlayOptions(choices: OverlayChoices, now: Date): OverlayOptions | null {
  const texts: OverlayText[] = [];
  if (choices.position !== "none") {
    texts.push({ text: choices.format, align: choices.position === "bottom-center" ? "center" : "right", top: choices.position === "top-right", kind: "number" });
  }
  if (choices.header.trim() !== "") texts.push({ text: choices.header, align: "center", top: true });
  if (choices.footer.trim() !== "") texts.push({ text: choices.footer, align: "left", top: false });
  if (choices.date) texts.push({ text: "{date}", align: "right", top: choices.position !== "top-right" });
  const mark = choices.watermark.trim();
  const watermark = mark ? { text: mark, fontSize: 64, opacity: choices.opacity / 100, angle: 45, color: [0.8, 0.1, 0.1] as [number, number, number] } : null;
  if (texts.length === 0 && !watermark) return null;
  return { texts, watermark, fontSize: choices.fontSize, margin: 24, startNumber: startNumberOf(choices.startNumber), date: todayText(now) };
}

// A format as the dialog shows it: page 1 of 10.
export function formatSample(format: string): string {
  return format.replace("{page}", "1").replace("{total}", "10");
}
