// The problem report: a form, then the report text to review, and from there save, copy or send.
import { useCallback, useEffect, useRef, useState } from "react";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { formatDate, useLocale } from "../i18n/locale";
import type { PlatformAdapter } from "../platform/types";
import { siteUrls } from "./helpContent";
import { openLink } from "./HelpCentre";
import { buildReportText, canSend, environmentText, LOG_LINES, postReport, REPORT_KINDS, reportFileName, ReportRefused } from "./report";
import { useEscapeFirst } from "./useEscape";
import "./help.css";

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function ProblemReport({ platform, documentCount, onClose }: { platform: PlatformAdapter; documentCount: () => number; onClose: () => void }) {
  const t = useT();
  const { locale } = useLocale();
  const [stage, setStage] = useState<"form" | "review">("form");
  const [kind, setKind] = useState(0);
  const [doing, setDoing] = useState("");
  const [happened, setHappened] = useState("");
  const [reply, setReply] = useState("");
  const [attachLog, setAttachLog] = useState(true);
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [version, setVersion] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => onClose(), [onClose]);
  useEscapeFirst(close);

  useEffect(() => {
    let live = true;
    platform.health().then(
      (h) => live && typeof h?.version === "string" && h.version !== "" && setVersion(h.version),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [platform]);

  const review = async () => {
    const log = attachLog ? await platform.readLogTail(LOG_LINES).catch(() => "") : null;
    const environment = environmentText(translate, navigator.userAgent, navigator.platform, { width: screen.width, height: screen.height, pixelRatio: window.devicePixelRatio || 1 });
    setText(buildReportText(translate, { kind: REPORT_KINDS[kind], version, environment, documents: documentCount(), date: formatDate(new Date()), doing, happened, reply, log }));
    setStage("review");
  };

  const save = async () => {
    try {
      if (await platform.saveReportFile(reportFileName(new Date()), text)) showToast(t("support.bug.saved"), "success");
    } catch (error) {
      showToast(t("support.documents.saveFailed", { detail: errorText(error) }), "error");
    }
  };

  const copy = async (): Promise<boolean> => {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      showToast(t("support.bug.copyFailed"), "error");
      return false;
    }
  };

  const send = async () => {
    if (!canSend(text, sending)) return;
    setSending(true);
    try {
      await postReport(siteUrls(locale).reportEndpoint, { app: "Tavlendo", version, kind: REPORT_KINDS[kind].value, text, reply: reply.trim() });
      showToast(t("support.bug.sent"), "success");
      setDoing("");
      setHappened("");
      onClose();
    } catch (error) {
      const detail = error instanceof ReportRefused ? t(error.key, error.params) : errorText(error);
      showToast(t("support.bug.sendFailed", { detail }), "error");
    } finally {
      setSending(false);
    }
  };

  return (
    <div className="tv-help-backdrop" data-modal="" onPointerDown={(e) => !box.current?.contains(e.target as Node) && close()}>
      {/* Keys typed here stay here: none reaches the window's shortcuts. */}
      <div ref={box} className="tv-helpcentre tv-report" role="dialog" aria-modal="true" aria-label={t("support.bug.title")} data-testid="problem-report" onKeyDown={(e) => e.stopPropagation()}>
        <div className="tv-help-head">
          <h2>{t("support.bug.title")}</h2>
        </div>
        {stage === "form" ? (
          <>
            <div className="tv-report-body">
              <p>{t("support.bug.intro")}</p>
              <div className="tv-report-kinds" role="radiogroup">
                {REPORT_KINDS.map((k, i) => (
                  <button key={k.value} role="radio" aria-checked={kind === i} className={`tv-button${kind === i ? " tv-report-kind-on" : ""}`} onClick={() => setKind(i)} data-testid={`report-kind-${i}`}>
                    {t(k.label)}
                  </button>
                ))}
              </div>
              <label className="tv-report-field">
                {t("support.bug.doing")}
                <textarea value={doing} placeholder={t("support.bug.doingExample")} onChange={(e) => setDoing(e.target.value)} data-testid="report-doing" />
              </label>
              <label className="tv-report-field">
                {t("support.bug.happened")}
                <textarea value={happened} placeholder={t("support.bug.happenedExample")} onChange={(e) => setHappened(e.target.value)} data-testid="report-happened" />
              </label>
              <label className="tv-report-field">
                {t("support.bug.reply")}
                <input type="text" value={reply} onChange={(e) => setReply(e.target.value)} data-testid="report-reply" />
              </label>
              <label>
                <input type="checkbox" checked={attachLog} onChange={(e) => setAttachLog(e.target.checked)} data-testid="report-attach-log" /> {t("support.bug.attachLog", { count: LOG_LINES })}
                <span className="tv-muted"> {t("support.bug.logPrivacy")}</span>
              </label>
              <p className="tv-muted">{t("support.bug.metadata")}</p>
            </div>
            <div className="tv-report-foot">
              <button className="tv-button" onClick={close} data-testid="report-cancel">
                {t("support.common.cancel")}
              </button>
              <button className="tv-button tv-button-primary" disabled={doing.trim() === "" && happened.trim() === ""} onClick={() => void review()} data-testid="report-review">
                {t("support.bug.review")}
              </button>
            </div>
          </>
        ) : (
          <>
            <div className="tv-report-body">
              <p>{t("support.bug.reviewIntro")}</p>
              <textarea className="tv-report-review" value={text} onChange={(e) => setText(e.target.value)} data-testid="report-text" />
              <p className="tv-muted">{t("support.bug.offline")}</p>
            </div>
            <div className="tv-report-foot">
              <button className="tv-button" onClick={() => setStage("form")} data-testid="report-back">
                {t("support.bug.back")}
              </button>
              <button className="tv-button" title={t("support.bug.saveHint")} onClick={() => void save()} data-testid="report-save">
                {t("support.bug.save")}
              </button>
              <button className="tv-button" onClick={() => void copy().then((ok) => ok && showToast(t("support.bug.copied"), "success"))} data-testid="report-copy">
                {t("support.bug.copy")}
              </button>
              <button
                className="tv-button"
                onClick={() =>
                  void copy().then((ok) => {
                    if (!ok) return;
                    showToast(t("support.bug.copiedReport"), "success");
                    openLink(platform, siteUrls(locale).reportPage);
                  })
                }
                data-testid="report-copy-open"
              >
                {t("support.bug.copyOpen")}
              </button>
              <button className="tv-button tv-button-primary" disabled={!canSend(text, sending)} onClick={() => void send()} data-testid="report-send">
                {t("support.bug.send")}
              </button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
