// The document view's part in measuring: its document is the one measured while a measure tool is
// active in it (and the view is shown), and the view's hint shows the measurement being drawn.
import { useEffect } from "react";
import { useStore } from "zustand";
import { useActiveToolId } from "../annotations/own/OwnKinds";
import { useT } from "../i18n/i18n";
import { CALIBRATE_TOOL_ID } from "./bar";
import { useMeasurePreview } from "./MeasurePreview";
import { measureRuntime } from "./runtime";
import { MEASURE_TOOL_ID_SET } from "./tools";

export function useMeasureDocument(documentId: string, active: boolean): void {
  useMeasurePreview(documentId);
  const toolId = useActiveToolId(documentId);
  const measuring = active && toolId !== null && MEASURE_TOOL_ID_SET.has(toolId);
  useEffect(() => {
    if (toolId && toolId !== CALIBRATE_TOOL_ID && MEASURE_TOOL_ID_SET.has(toolId)) measureRuntime.lastTool = toolId;
  }, [toolId]);
  useEffect(() => {
    if (!measuring) return;
    const session = measureRuntime.session;
    session.setActiveDocument(documentId);
    return () => {
      if (session.store.getState().activeDocument === documentId) session.setActiveDocument(null);
    };
  }, [measuring, documentId]);
}

/** The hint over the pages while a tool is active: the measurement being drawn, the snap help, or how to leave the tool. */
export function ToolHint({ documentId }: { documentId: string }) {
  const t = useT();
  const toolId = useActiveToolId(documentId);
  const readout = useStore(measureRuntime.session.store, (s) => (s.activeDocument === documentId ? s.readout : null));
  if (!toolId) return null;
  if (readout !== null && MEASURE_TOOL_ID_SET.has(toolId)) {
    return (
      <div className="tv-hint" data-testid="measure-readout">
        <b>{readout}</b> {t("company038.measureHint")}
      </div>
    );
  }
  return <div className="tv-hint">{t(MEASURE_TOOL_ID_SET.has(toolId) ? "company038.snapHelp" : "viewer.escapeSelect")}</div>;
}
