// One window's page: the engine checks, the starting and failure screens, then the workspace.
import { EmbedPDF } from "@embedpdf/core/react";
import { AlertTriangle, Loader2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { viewerTools } from "../annotate/viewerTools";
import { DialogHost } from "../dialogs/DialogHost";
import { useT } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import { ENGINE_READY_TIMEOUT_MS, ENGINE_WASM_PATH, useViewerEngine, type ViewerEngine } from "../viewer/engine";
import { viewerPlugins } from "../viewer/plugins";
import { Workspace } from "../workspace/Workspace";

export interface Failure {
  key: string;
  params: Record<string, unknown>;
}

export interface AppProps {
  platform: PlatformAdapter;
  useEngine?: () => ViewerEngine;
  engineTimeoutMs?: number;
}

function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export function StartingScreen() {
  const t = useT();
  return (
    <div className="tv-screen" role="status">
      <Loader2 className="tv-spin" size={28} aria-hidden="true" />
      <p>{t("core.starting")}</p>
    </div>
  );
}

export function FailureScreen({ failure }: { failure: Failure }) {
  const t = useT();
  return (
    <div className="tv-screen tv-failure" role="alert">
      <AlertTriangle size={32} aria-hidden="true" />
      <p className="tv-failure-title">{t("core.startFailed")}</p>
      <p className="tv-failure-text">{t(failure.key, failure.params)}</p>
    </div>
  );
}

// Creates the viewer engine only once the page's own checks passed (a hook cannot be skipped).
function EngineStage({ platform, useEngine, engineTimeoutMs, userName }: Required<AppProps> & { userName: string }) {
  const { engine, error, ready } = useEngine();
  // One list for the page's life: a new one would re-create the viewer.
  const plugins = useMemo(() => viewerPlugins(userName, viewerTools()), [userName]);
  const [timedOut, setTimedOut] = useState(false);
  useEffect(() => {
    // A worker that fails to start is silent: without this the starting screen would stay forever.
    if (!engine || ready || error) return;
    const timer = setTimeout(() => setTimedOut(true), engineTimeoutMs);
    return () => clearTimeout(timer);
  }, [engine, ready, error, engineTimeoutMs]);
  if (error) return <FailureScreen failure={{ key: "core.engineError", params: { error: errorText(error) } }} />;
  if (timedOut && !ready) {
    return <FailureScreen failure={{ key: "core.engineError", params: { error: `not ready after ${engineTimeoutMs / 1000} s` } }} />;
  }
  if (!engine || !ready) return <StartingScreen />;
  return (
    <EmbedPDF engine={engine} plugins={plugins}>
      {({ pluginsReady }) => (pluginsReady ? <Workspace platform={platform} /> : <StartingScreen />)}
    </EmbedPDF>
  );
}

export function App({ platform, useEngine = useViewerEngine, engineTimeoutMs = ENGINE_READY_TIMEOUT_MS }: AppProps) {
  const [userName, setUserName] = useState<string | null>(null);
  const [failure, setFailure] = useState<Failure | null>(null);
  useEffect(() => {
    let live = true;
    platform.userName().then(
      (name) => live && setUserName(typeof name === "string" ? name : ""),
      () => live && setUserName(""),
    );
    fetch(ENGINE_WASM_PATH, { method: "HEAD" }).then(
      (response) => {
        if (live && !response.ok) setFailure({ key: "core.engineMissing", params: { status: response.status } });
      },
      (thrown) => live && setFailure({ key: "core.engineLoad", params: { error: errorText(thrown) } }),
    );
    return () => {
      live = false;
    };
  }, [platform]);
  let content;
  if (failure) content = <FailureScreen failure={failure} />;
  else if (userName === null) content = <StartingScreen />;
  else content = <EngineStage platform={platform} useEngine={useEngine} engineTimeoutMs={engineTimeoutMs} userName={userName} />;
  return (
    <>
      {content}
      <DialogHost />
    </>
  );
}
