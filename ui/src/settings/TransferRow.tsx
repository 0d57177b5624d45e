// The home screen's row that writes the settings to a file and reads them back.
import { Download, Upload } from "lucide-react";
import { useState } from "react";
import { confirmDialog, showToast } from "../dialogs/dialogStore";
import { useT } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import "./settings.css";
import { exportSettings, importSettings, type TransferDeps } from "./transferActions";

export function TransferRow({ platform, anyDirty }: { platform: PlatformAdapter; anyDirty: () => boolean }) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const run = (action: (deps: TransferDeps) => Promise<void>) => {
    if (busy) return;
    setBusy(true);
    const deps: TransferDeps = { platform, storage: localStorage, now: () => new Date(), anyDirty, confirmDialog, reload: () => location.reload(), showToast };
    void action(deps).finally(() => setBusy(false));
  };
  return (
    <div className="tv-transfer" data-testid="settings-transfer">
      <span className="tv-transfer-label">{t("core.transfer")}</span>
      <button className="tv-button" title={t("core.exportTitle")} disabled={busy} onClick={() => run(exportSettings)} data-testid="settings-export">
        <Download size={16} aria-hidden="true" />
        {t("core.exportButton")}
      </button>
      <button className="tv-button" title={t("core.importFileTitle")} disabled={busy} onClick={() => run(importSettings)} data-testid="settings-import">
        <Upload size={16} aria-hidden="true" />
        {t("core.importButton")}
      </button>
    </div>
  );
}
