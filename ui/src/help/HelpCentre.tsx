// The help centre: the manual, the questions and the keys, searchable; the about card with the
// site's links; and the library notices, drawn as elements from the notices document's lines.
import { ArrowLeft, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { useLocale } from "../i18n/locale";
import { KeyList } from "../shortcuts/KeyboardHelp";
import type { PlatformAdapter } from "../platform/types";
import { COMPANY_NAME, manualMatches, parseNotices, searchFaq, searchManual, SITE_ORIGIN, siteHost, siteUrls, type NoticeBlock } from "./helpContent";
import { useEscapeFirst } from "./useEscape";
import "./help.css";

type Tab = "manual" | "faq" | "keys";

export function openLink(platform: PlatformAdapter, url: string): void {
  platform.openUrl(url).catch(() => showToast(translate("support.help.openFailed", { url }), "error"));
}

export function HelpCentre({ platform, version, onClose, onReport }: { platform: PlatformAdapter; version: string | null; onClose: () => void; onReport: () => void }) {
  const t = useT();
  const { locale } = useLocale();
  const [tab, setTab] = useState<Tab>("manual");
  const [query, setQuery] = useState("");
  const [notices, setNotices] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const close = useCallback(() => onClose(), [onClose]);
  useEscapeFirst(close);
  const urls = siteUrls(locale);
  const searching = query.trim() !== "";
  const sections = useMemo(() => searchManual(t, query), [t, query, locale]); // eslint-disable-line react-hooks/exhaustive-deps
  const entries = useMemo(() => searchFaq(t, query), [t, query, locale]); // eslint-disable-line react-hooks/exhaustive-deps
  const link = (url: string) => openLink(platform, url);

  return (
    <div className="tv-help-backdrop" data-modal="" onPointerDown={(e) => !box.current?.contains(e.target as Node) && close()}>
      <div ref={box} className="tv-helpcentre" role="dialog" aria-modal="true" aria-label={t("support.help.title")} data-testid="help-centre">
        <div className="tv-help-head">
          <h2>{t("support.help.title")}</h2>
          <input
            className="tv-input tv-help-search"
            type="search"
            placeholder={t("support.help.search")}
            aria-label={t("support.help.search")}
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setNotices(false);
              if (tab === "keys") setTab("manual");
            }}
            data-testid="help-search"
            autoFocus
          />
          <button className="tv-icon-button" title={t("support.common.closeEsc")} aria-label={t("support.common.closeEsc")} onClick={close} data-testid="help-close">
            <X size={18} />
          </button>
        </div>
        {notices ? (
          <Notices onBack={() => setNotices(false)} />
        ) : (
          <>
            <div className="tv-help-tabs" role="tablist">
              {(["manual", "faq", "keys"] as const).map((id) => (
                <button key={id} role="tab" aria-selected={tab === id} className={`tv-help-tab${tab === id ? " tv-help-tab-on" : ""}`} onClick={() => setTab(id)} data-testid={`help-tab-${id}`}>
                  {t(`support.help.${id}`)}
                  {searching && id !== "keys" && (
                    <span className="tv-help-count" data-testid={`help-count-${id}`}>
                      {t("support.help.matches", { count: id === "manual" ? manualMatches(sections) : entries.length })}
                    </span>
                  )}
                </button>
              ))}
            </div>
            <div className="tv-help-body">
              {tab === "manual" &&
                (sections.length === 0 ? (
                  <p className="tv-muted" data-testid="help-empty">{t("support.help.empty")}</p>
                ) : (
                  <div className="tv-help-manual">
                    {sections.map((s) => (
                      <section key={s.id} className="tv-help-section" data-testid={`help-section-${s.id}`}>
                        <h3>{s.title}</h3>
                        <ul>
                          {s.items.map((item, i) => (
                            <li key={i}>{item}</li>
                          ))}
                        </ul>
                      </section>
                    ))}
                  </div>
                ))}
              {tab === "faq" &&
                (entries.length === 0 ? (
                  <p className="tv-muted">{t("support.help.empty")}</p>
                ) : (
                  entries.map((e) => (
                    <details key={`${e.id}:${searching}`} className="tv-help-faq" open={searching} data-testid={`help-faq-${e.id}`}>
                      <summary>{`Q. ${e.question}`}</summary>
                      <p>{e.answer}</p>
                    </details>
                  ))
                ))}
              {tab === "keys" && <KeyList />}
            </div>
            <About platform={platform} version={version} urls={urls} onLink={link} onReport={onReport} onNotices={() => setNotices(true)} />
          </>
        )}
      </div>
    </div>
  );
}

function About({
  version,
  urls,
  onLink,
  onReport,
  onNotices,
}: {
  platform: PlatformAdapter;
  version: string | null;
  urls: ReturnType<typeof siteUrls>;
  onLink: (url: string) => void;
  onReport: () => void;
  onNotices: () => void;
}) {
  const t = useT();
  return (
    <footer className="tv-help-about" data-testid="help-about">
      <img src="/tavlendo-icon.png" alt="" width={40} height={40} draggable={false} />
      <div className="tv-help-about-text">
        <div>
          <strong>Tavlendo</strong> {version && <span>{t("support.help.version", { version })}</span>}
        </div>
        <div>
          {t("support.help.provider", { company: COMPANY_NAME })}{" "}
          <a href={urls.site} onClick={(e) => (e.preventDefault(), onLink(urls.site))} data-testid="help-site">
            {siteHost(SITE_ORIGIN)}
          </a>
        </div>
        <div className="tv-muted">{t("support.help.copyright", { year: new Date().getFullYear(), company: COMPANY_NAME })}</div>
        <div className="tv-help-links">
          <a href={urls.terms} onClick={(e) => (e.preventDefault(), onLink(urls.terms))}>{t("support.help.terms")}</a>
          <a href={urls.privacy} onClick={(e) => (e.preventDefault(), onLink(urls.privacy))}>{t("support.help.privacy")}</a>
          <a href="#notices" onClick={(e) => (e.preventDefault(), onNotices())} data-testid="help-notices-link">{t("support.help.thirdParty")}</a>
        </div>
        <div className="tv-muted tv-help-disclaimer">{t("support.help.disclaimer")}</div>
      </div>
      <div className="tv-help-about-buttons">
        <button className="tv-button" title={t("support.help.reportHint")} onClick={onReport} data-testid="help-report">
          {t("support.help.report")}
        </button>
        <button className="tv-button tv-button-primary" onClick={() => onLink(urls.contact)} data-testid="help-contact">
          {t("support.help.contact")}
        </button>
      </div>
    </footer>
  );
}

function Notices({ onBack }: { onBack: () => void }) {
  const t = useT();
  const [blocks, setBlocks] = useState<NoticeBlock[] | null | "failed">(null);
  useEffect(() => {
    let live = true;
    fetch("/notices.md")
      .then((r) => (r.ok ? r.text() : Promise.reject(new Error(String(r.status)))))
      .then((text) => live && setBlocks(parseNotices(text)))
      .catch(() => live && setBlocks("failed"));
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="tv-help-notices" data-testid="help-notices">
      <div className="tv-help-notices-head">
        <button className="tv-button" onClick={onBack} data-testid="help-back">
          <ArrowLeft size={14} /> {t("support.help.back")}
        </button>
        <h3>{t("support.help.thirdParty")}</h3>
      </div>
      <div className="tv-help-body">
        {blocks === "failed" && <p className="tv-muted">{t("support.help.noticesMissing")}</p>}
        {Array.isArray(blocks) && blocks.map((b, i) => <NoticeView key={i} block={b} />)}
      </div>
    </div>
  );
}

function NoticeView({ block }: { block: NoticeBlock }) {
  if (block.kind === "heading") return block.level <= 2 ? <h4>{block.text}</h4> : <h5>{block.text}</h5>;
  if (block.kind === "paragraph") return <p className="tv-help-notice-text">{block.text}</p>;
  return (
    <table className="tv-help-notice-table">
      <tbody>
        {block.rows.map((row, i) => (
          <tr key={i}>
            {row.map((cell, j) => (i === 0 ? <th key={j}>{cell}</th> : <td key={j}>{cell}</td>))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
