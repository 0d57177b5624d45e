// The problem report: its kinds, the plain-text report, the file name, and the one network call.
export const LOG_LINES = 80;
export const MIN_SEND_LENGTH = 10;

export interface ReportKind {
  value: string;
  label: string;
}

// The value is what the endpoint receives, the same in every UI language.
export const REPORT_KINDS: readonly ReportKind[] = [
  { value: "不具合", label: "support.bug.kindBug" },
  { value: "使いにくい・要望", label: "support.bug.kindRequest" },
  { value: "その他", label: "support.bug.kindOther" },
];

type Translate = (key: string, params?: Record<string, unknown>) => string;

export interface ScreenInfo {
  width: number;
  height: number;
  pixelRatio: number;
}

/** "Linux（x86_64）、Screen …": the system and machine from the browser's identification. */
export function environmentText(t: Translate, userAgent: string, platform: string, screen: ScreenInfo): string {
  const machine = /Linux ([\w-]+)/.exec(userAgent)?.[1] ?? /Linux ([\w-]+)/.exec(platform)?.[1];
  const system = machine ? `Linux（${machine}）` : "Linux";
  const display = t("support.bug.screen", { width: screen.width, height: screen.height, scale: Math.round(screen.pixelRatio * 100) });
  return [system, display].join("、");
}

export interface ReportInput {
  kind: ReportKind;
  version: string | null;
  environment: string;
  documents: number;
  date: string;
  doing: string;
  happened: string;
  reply: string;
  log: string | null;
}

export function buildReportText(t: Translate, r: ReportInput): string {
  const lines = [
    t("support.bug.reportTitle"),
    t("support.bug.type", { kind: t(r.kind.label) }),
    t("support.bug.version", { version: r.version ?? t("support.bug.unknown") }),
    t("support.bug.environment", { environment: r.environment }),
    t("support.bug.documents", { count: r.documents }),
    t("support.bug.date", { date: r.date }),
    "",
    t("support.bug.doingHeader"),
    r.doing.trim() || t("support.bug.blank"),
    "",
    t("support.bug.happenedHeader"),
    r.happened.trim() || t("support.bug.blank"),
  ];
  if (r.reply.trim() !== "") lines.push("", t("support.bug.replyHeader"), r.reply.trim());
  if (r.log !== null) lines.push("", t("support.bug.logHeader", { count: LOG_LINES }), r.log.trim() || t("support.bug.noLog"));
  return lines.join("\n");
}

export function reportFileName(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `Tavlendo_不具合の報告_${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}.txt`;
}

export function canSend(text: string, sending: boolean): boolean {
  return !sending && text.trim().length >= MIN_SEND_LENGTH;
}

export interface ReportPayload {
  app: "Tavlendo";
  version: string | null;
  kind: string;
  text: string;
  reply: string;
}

/** A refusal the server gave: a dictionary key and its parameters. */
export class ReportRefused extends Error {
  constructor(
    readonly key: string,
    readonly params: Record<string, unknown> = {},
  ) {
    super(key);
  }
}

/** The one network call of the report: POST the payload as JSON text. */
export async function postReport(endpoint: string, payload: ReportPayload, fetcher: typeof fetch = (...a) => fetch(...a)): Promise<void> {
  const response = await fetcher(endpoint, {
    method: "POST",
    headers: { "Content-Type": "text/plain;charset=UTF-8" },
    body: JSON.stringify(payload),
  });
  if (response.status === 429) throw new ReportRefused("support.bug.rateLimited");
  if (!response.ok) throw new ReportRefused("support.bug.response", { status: response.status });
}
