// Links made by the editor: the safe web-address rule and the target dialog's answers.

const SCHEME = /^(https?):\/\//i;
const WWW = /^www\./i;

// The normalised http(s) address of `text`, or null when it is not a safe web address.
export function safeWebAddress(text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed || /\s/.test(trimmed)) return null;
  let candidate: string;
  if (SCHEME.test(trimmed)) candidate = trimmed;
  else if (WWW.test(trimmed)) candidate = `https://${trimmed}`;
  else return null;
  try {
    const url = new URL(candidate);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

export function asciiDigits(text: string): string {
  return text.replace(/[０-９]/g, (d) => String.fromCharCode(d.charCodeAt(0) - 0xff10 + 0x30));
}

export type TargetAnswer = { kind: "uri"; uri: string } | { kind: "page"; pageIndex: number } | { kind: "invalid" };

// The target typed into the link dialog: a safe web address or a page number from 1 to the count.
export function parseTargetAnswer(input: string, pageCount: number): TargetAnswer {
  const text = asciiDigits(input).trim();
  const uri = safeWebAddress(text);
  if (uri) return { kind: "uri", uri };
  if (/^\d+$/.test(text)) {
    const page = Number(text);
    if (page >= 1 && page <= pageCount) return { kind: "page", pageIndex: page - 1 };
  }
  return { kind: "invalid" };
}

// The page proposed for a new link on page index p: the next page, or the last one.
export function proposedPage(pageIndex: number, pageCount: number): number {
  return Math.min(pageIndex + 1, pageCount - 1) + 1;
}
