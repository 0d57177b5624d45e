// The settings row of the measure tools, for the document's current page: its scale (the dialog opens by
// itself once for a page without one), calibrating from a dimension, the units, snapping and, except
// while calibrating, the look of new measurements. The calibration dialog is shown by the annotation bar
// whichever tool is active, since the calibrate tool switches itself off after one use.
import "./measure.css";
import { useAnnotation } from "@embedpdf/plugin-annotation/react";
import { useScroll } from "@embedpdf/plugin-scroll/react";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useStore } from "zustand";
import { ColorControl, NumberSelect } from "../annotations/controls";
import { showToast } from "../dialogs/dialogStore";
import { translate, useT } from "../i18n/i18n";
import { AutoOpen, CALIBRATE_TOOL_ID, recordedScales, scaleSetMessage } from "./bar";
import { CalibrateDialog } from "./CalibrateDialog";
import { measureRuntime } from "./runtime";
import { ScaleDialog } from "./ScaleDialog";
import type { ScaleChoice } from "./scaleDialog";
import { AreaUnitSelect, LengthUnitSelect } from "./UnitSelect";
import { LABEL_FONT_SIZES, MEASURE_COLOR, STROKE_WIDTHS } from "./values";

type Style = Record<string, unknown>;

export interface MeasureBarProps {
  documentId: string;
  toolId: string;
  defaults: Style;
  onChange(patch: Style): void;
  activate(toolId: string): void;
}

/** The page's scale, drawn again whenever a scale changes. */
function useScale(documentId: string, pageIndex: number) {
  useStore(measureRuntime.scaleRevision, (s) => s.revision);
  return measureRuntime.scaleOf(documentId, pageIndex);
}

export function MeasureBar({ documentId, toolId, defaults, onChange, activate }: MeasureBarProps) {
  const t = useT();
  const { state } = useAnnotation(documentId);
  const { state: scrollState } = useScroll(documentId);
  const pageIndex = Math.max(0, scrollState.currentPage - 1);
  const pageCount = scrollState.totalPages;
  const scale = useScale(documentId, pageIndex);
  const prefs = useStore(measureRuntime.prefs);
  const calibrating = toolId === CALIBRATE_TOOL_ID;
  const [dialogOpen, setDialogOpen] = useState(false);
  const autoOpen = useRef(new AutoOpen());

  // The measurements' scales hold for their pages unless a page already has one.
  useEffect(() => {
    for (const [page, recorded] of recordedScales(Object.values(state.byUid ?? {}))) measureRuntime.adoptScale(documentId, page, recorded);
  }, [documentId, state.byUid]);

  useEffect(() => {
    if (pageCount === 0) return;
    if (autoOpen.current.shouldOpen(pageIndex, measureRuntime.scaleOf(documentId, pageIndex) !== null, calibrating)) setDialogOpen(true);
  }, [documentId, pageIndex, pageCount, calibrating, state.byUid]);

  const confirmScale = (choice: ScaleChoice) => {
    setDialogOpen(false);
    for (const page of choice.pages) measureRuntime.setScale(documentId, page, choice.scale);
    showToast(scaleSetMessage(translate, choice.scale, choice.pages), "success");
  };
  const calibrateFromDialog = () => {
    setDialogOpen(false);
    activate(CALIBRATE_TOOL_ID);
    showToast(t("company038.calibratePrompt"));
  };
  const stroke = typeof defaults.strokeColor === "string" ? defaults.strokeColor : MEASURE_COLOR;
  const width = typeof defaults.strokeWidth === "number" ? defaults.strokeWidth : 1;

  return (
    <div className="tv-settings-row tv-measure-bar" data-testid="measure-bar" data-tool={toolId}>
      <span className="tv-caption">{t("company038.scale")}</span>
      <button
        type="button"
        className={scale ? "tv-menu-button" : "tv-menu-button tv-scale-unset"}
        title={t("company038.scaleSelect")}
        onClick={() => setDialogOpen(true)}
        data-testid="measure-scale"
      >
        {scale ? scale.label : t("company038.scaleUnset")}
      </button>
      <button
        type="button"
        className="tv-menu-button"
        aria-pressed={calibrating}
        title={t("company038.calibrateHint")}
        onClick={() => activate(calibrating ? measureRuntime.lastTool : CALIBRATE_TOOL_ID)}
        data-testid="measure-calibrate"
      >
        {t("company038.byDimension")}
      </button>
      <span className="tv-separator" />
      <span className="tv-caption">{t("company038.unit")}</span>
      <LengthUnitSelect className="tv-field tv-style-select" value={prefs.unit} onPick={(unit) => measureRuntime.setPrefs({ unit })} testId="measure-unit" />
      <AreaUnitSelect className="tv-field tv-style-select" value={prefs.areaUnit} onPick={(areaUnit) => measureRuntime.setPrefs({ areaUnit })} testId="measure-area-unit" />
      <button
        type="button"
        className="tv-menu-button"
        aria-pressed={prefs.snap}
        title={t("company038.snapHint")}
        onClick={() => measureRuntime.setPrefs({ snap: !prefs.snap })}
        data-testid="measure-snap"
      >
        {t("company038.snap")}
      </button>
      {!calibrating && (
        <>
          <span className="tv-separator" />
          <ColorControl current={stroke} onPick={(c) => onChange({ strokeColor: c, color: c })} />
          <NumberSelect values={STROKE_WIDTHS} current={width} label={t("company038.strokeWidth")} format={(v) => `${v} pt`} onPick={(v) => onChange({ strokeWidth: v })} testId="measure-width" />
          <NumberSelect
            values={LABEL_FONT_SIZES}
            current={prefs.fs}
            label={t("company038.fontSize")}
            format={(v) => `${v} pt`}
            onPick={(v) => measureRuntime.setPrefs({ fs: v })}
            testId="measure-font-size"
          />
        </>
      )}
      {dialogOpen &&
        createPortal(
          <ScaleDialog
            pageIndex={pageIndex}
            pageCount={pageCount}
            current={scale}
            onConfirm={confirmScale}
            onCalibrate={calibrateFromDialog}
            onCancel={() => setDialogOpen(false)}
          />,
          document.body,
        )}
    </div>
  );
}

/** The calibration dialog of the document, whichever tool is active meanwhile. */
export function CalibrationHost({ documentId, activate }: { documentId: string; activate(toolId: string): void }) {
  const request = useStore(measureRuntime.calibrations, (s) => s[documentId]);
  const unit = useStore(measureRuntime.prefs, (s) => s.unit);
  if (!request) return null;
  const finish = () => {
    measureRuntime.endCalibration(documentId);
    activate(measureRuntime.lastTool);
  };
  return createPortal(
    <CalibrateDialog
      key={`${request.pageIndex}:${request.lengthPt}`}
      pageIndex={request.pageIndex}
      lengthPt={request.lengthPt}
      unit={unit}
      lineRows={request.rows}
      onConfirm={(scale) => {
        measureRuntime.setScale(documentId, request.pageIndex, scale);
        showToast(scaleSetMessage(translate, scale, [request.pageIndex]), "success");
        finish();
      }}
      onCancel={finish}
    />,
    document.body,
  );
}
