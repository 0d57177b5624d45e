// The saved versions of the document's file: restore one over the file, delete one, or show the
// file in the file manager. The list is fetched again after every save.
import { FolderOpen, RotateCcw, Trash2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { showToast } from "../dialogs/dialogStore";
import { errorDetail } from "../documents/actions";
import type { DocumentRecord } from "../documents/documentStore";
import { useT } from "../i18n/i18n";
import { deleteVersion, fetchVersions, historyKey, reasonText, restoreVersion, versionDate, versionSize, type HistoryDeps, type VersionRow } from "./history";

export function HistoryTab({ record, deps }: { record: DocumentRecord; deps: HistoryDeps }) {
  const t = useT();
  const [versions, setVersions] = useState<VersionRow[] | null>(null);
  const key = historyKey(record.path, record.snapshot);
  const path = record.path;
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    if (!path) return;
    const list = await fetchVersions(deps.platform, path);
    if (live.current) setVersions(list);
  }, [deps.platform, path]);

  useEffect(() => {
    void reload();
    // The key holds the path and the file's modification time: a save changes it.
  }, [reload, key]);

  if (!path) return <p className="tv-panel-empty">{t("viewer.notSavedYet")}</p>;

  const restore = async (version: VersionRow) => {
    if (await restoreVersion(deps, record.id, version)) await reload();
  };
  const remove = async (version: VersionRow) => {
    if (await deleteVersion(deps, version)) await reload();
  };
  const reveal = () => deps.platform.revealInExplorer(path).catch((failure) => showToast(errorDetail(failure), "error"));

  return (
    <div className="tv-history" data-testid="history-tab">
      <p className="tv-panel-hint">{t("viewer.historyHint")}</p>
      {versions !== null && versions.length === 0 && <p className="tv-panel-empty">{t("viewer.noHistory")}</p>}
      <ul className="tv-panel-list">
        {(versions ?? []).map((version) => (
          <li key={version.id} className="tv-version" data-testid="version" data-reason={version.reason}>
            <div className="tv-version-text">
              <span className="tv-version-date">{versionDate(version.createdAt)}</span>
              <span className="tv-version-meta">
                {reasonText(version.reason)} · {versionSize(version.size)}
              </span>
            </div>
            <div className="tv-version-buttons">
              <button className="tv-icon-button" title={t("viewer.restoreTooltip")} aria-label={t("viewer.restoreTooltip")} data-testid="version-restore" onClick={() => void restore(version)}>
                <RotateCcw size={15} />
              </button>
              <button className="tv-icon-button tv-danger" title={t("viewer.deleteHistory")} aria-label={t("viewer.deleteHistory")} data-testid="version-delete" onClick={() => void remove(version)}>
                <Trash2 size={15} />
              </button>
            </div>
          </li>
        ))}
      </ul>
      <button className="tv-button tv-history-reveal" data-testid="reveal-file" onClick={() => void reveal()}>
        <FolderOpen size={15} aria-hidden="true" />
        {t("viewer.revealFile")}
      </button>
    </div>
  );
}
