// The window's workspace: the top strip and the main area. Only the home view exists so far; the
// desk, document tabs and the other controls join it with their features.
import { useEffect, useState } from "react";
import { useT } from "../i18n/i18n";
import { CompactLanguagePicker, FullLanguagePicker } from "../i18n/LanguagePicker";
import type { PlatformAdapter } from "../platform/types";
import { installGlobalKeys } from "./globalKeys";

export const WINDOW_TITLE = "Tavlendo";

function useVersion(platform: PlatformAdapter): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    platform.health().then(
      (health) => live && typeof health?.version === "string" && health.version !== "" && setVersion(health.version),
      (failure) => console.error("health_check failed", failure),
    );
    return () => {
      live = false;
    };
  }, [platform]);
  return version;
}

export function HomeView({ version }: { version: string | null }) {
  const t = useT();
  return (
    <div className="tv-home">
      <div className="tv-home-card">
        <img className="tv-home-icon" src="/tavlendo-icon.png" alt="" width={96} height={96} draggable={false} />
        <h1 className="tv-home-title">Tavlendo</h1>
        {version && <p className="tv-home-version">{t("core.version", { version })}</p>}
        <p className="tv-home-lead">{t("core.homeLead")}</p>
        <FullLanguagePicker />
      </div>
    </div>
  );
}

export function Workspace({ platform }: { platform: PlatformAdapter }) {
  const t = useT();
  const version = useVersion(platform);
  useEffect(() => installGlobalKeys(), []);
  useEffect(() => {
    platform.setWindowTitle(WINDOW_TITLE).catch((failure) => console.error("set_title failed", failure));
  }, [platform]);
  return (
    <div className="tv-workspace" data-testid="workspace">
      <header className="tv-topbar">
        <button className="tv-tab tv-tab-active" title={t("core.openTitle")} aria-current="page">
          {t("core.open")}
        </button>
        <div className="tv-topbar-spacer" />
        <CompactLanguagePicker />
        {version && (
          <span className="tv-version-badge" title={t("appVersion.badgeTitle")} data-testid="version-badge">
            {t("appVersion.badge", { version })}
          </span>
        )}
      </header>
      <main className="tv-main">
        <HomeView version={version} />
      </main>
    </div>
  );
}
