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

export interface LinkTargetLike {
  type: "action" | "destination";
  action?: { type: number; uri?: string; destination?: { pageIndex: number } };
  destination?: { pageIndex: number };
}

// 1-based page number of a link's page destination or go-to action; none for anything else.
export function targetPage(target: LinkTargetLike | undefined): number | null {
  if (!target) return null;
  const destination = target.type === "destination" ? target.destination : target.action && GOTO_ACTIONS.includes(target.action.type) ? target.action.destination : undefined;
  return destination ? destination.pageIndex + 1 : null;
}

export const URI_ACTION = 3;
const GOTO_ACTIONS = [1, 2];

export function targetUri(target: LinkTargetLike | undefined): string | null {
  return target?.type === "action" && target.action?.type === URI_ACTION ? (target.action.uri ?? "") : null;
}

export interface FollowDeps {
  toast(key: string, params?: Record<string, unknown>, kind?: "info" | "error"): void;
  confirm(url: string): Promise<boolean>;
  openWebLink(url: string): Promise<void>;
  goToPage(pageIndex: number): void;
}

// Follows a link: a page scrolls there; a safe web address opens after the person confirms it;
// launches, scripts and any other action never run.
export async function followLink(target: LinkTargetLike | undefined, deps: FollowDeps): Promise<void> {
  if (!target) return deps.toast("updates.emptyLink");
  const uri = targetUri(target);
  if (uri !== null) {
    const safe = safeWebAddress(uri);
    if (!safe) return deps.toast("updates.unsafeLink", undefined, "error");
    if (!(await deps.confirm(safe))) return;
    try {
      await deps.openWebLink(safe);
    } catch (error) {
      deps.toast("updates.openFailed", { error: error instanceof Error ? error.message : String(error) }, "error");
    }
    return;
  }
  const destination = target.type === "destination" ? target.destination : target.action && GOTO_ACTIONS.includes(target.action.type) ? target.action.destination : undefined;
  if (destination) return deps.goToPage(destination.pageIndex);
  deps.toast("updates.unsupportedLink", undefined, "error");
}

// The text naming a link's target in menus and lists.
export function targetText(target: LinkTargetLike | undefined, t: (key: string, params?: Record<string, unknown>) => string): string {
  const page = targetPage(target);
  if (page !== null) return t("updates.pageNumber", { page });
  const uri = targetUri(target);
  return uri ?? t("updates.notPage");
}

export interface AskDeps {
  // Shows the target dialog with `initial` in its field; null when cancelled.
  ask(initial: string): Promise<string | null>;
  toast(key: string): void;
}

// Asks until the answer is a safe web address or a page of the document; null when cancelled.
export async function askLinkTarget(initial: string, pageCount: number, deps: AskDeps): Promise<Exclude<TargetAnswer, { kind: "invalid" }> | null> {
  let text = initial;
  for (;;) {
    const answer = await deps.ask(text);
    if (answer === null) return null;
    const parsed = parseTargetAnswer(answer, pageCount);
    if (parsed.kind !== "invalid") return parsed;
    deps.toast("updates.targetInvalid");
    text = answer;
  }
}
