// The window's measuring, shared by the tools, the measure bar, the panels and the page layers: the
// session (document being measured, page geometry, snap marker, live readout), the page scales, the
// preferences, the grid setting, the calibrations waiting for a real length and the last measure tool.
import { createStore } from "zustand/vanilla";
import { translate } from "../i18n/i18n";
import { readGrid, snapStep, writeGrid, type GridSetting } from "./grid";
import { readPrefs, writePrefs, type MeasurePrefs } from "./scales";
import { MeasureSession } from "./session";
import type { ClientRows, MeasureToolDeps } from "./tools";
import type { MeasureScale } from "./values";

/** What measuring needs of the window: the open documents and the back end. */
export interface MeasureHost {
  documentPath(documentId: string): string | null;
  /** A page of the document as a PDF of one page, without waiting for annotation edits still being committed. */
  exportPage(documentId: string, pageIndex: number): Promise<Uint8Array>;
  pageGeometry(bytes: Uint8Array, pageIndex: number, password: string | null): Promise<Float32Array>;
  /** The page's lines from the document's file; null when the document has unsaved changes or no file. */
  fileGeometry(documentId: string, pageIndex: number): Promise<Float32Array> | null;
}

/** A calibration waiting for the real length of the line just measured. */
export interface CalibrationRequest {
  documentId: string;
  pageIndex: number;
  lengthPt: number;
  /** The window rows the measured line spans, when known. */
  rows?: ClientRows;
}

const NO_HOST: MeasureHost = {
  documentPath: () => null,
  exportPage: () => Promise.reject(new Error("no document host")),
  pageGeometry: () => Promise.reject(new Error("no document host")),
  fileGeometry: () => null,
};

export class MeasureRuntime {
  private host: MeasureHost = NO_HOST;
  readonly session = new MeasureSession((documentId) => ({
    exportPage: (pageIndex) => this.host.exportPage(documentId, pageIndex),
    fetch: (bytes, pageIndex, password) => this.host.pageGeometry(bytes, pageIndex, password),
    fromFile: (pageIndex) => this.host.fileGeometry(documentId, pageIndex),
  }));
  readonly prefs = createStore<MeasurePrefs>(() => readPrefs());
  readonly grid = createStore<GridSetting>(() => readGrid());
  /** Grows whenever a page scale changes, so views showing scales draw again. */
  readonly scaleRevision = createStore<{ revision: number }>(() => ({ revision: 0 }));
  /** Per document, the calibration its annotation bar asks the real length for. */
  readonly calibrations = createStore<Record<string, CalibrationRequest | undefined>>(() => ({}));
  /** The measure tool the calibrate toggle and calibration go back to. */
  lastTool = "measureDistance";

  connect(host: MeasureHost): () => void {
    this.host = host;
    return () => {
      if (this.host === host) this.host = NO_HOST;
    };
  }

  setPrefs(change: Partial<MeasurePrefs>): void {
    this.prefs.setState(writePrefs(change), true);
  }

  setGrid(setting: GridSetting): void {
    writeGrid(setting);
    this.grid.setState(setting, true);
  }

  /** The grid step in points, 0 without grid snapping. */
  gridStep(): number {
    return snapStep(this.grid.getState());
  }

  scaleOf(documentId: string, pageIndex: number): MeasureScale | null {
    return this.session.scaleOf(documentId, this.host.documentPath(documentId), pageIndex);
  }

  setScale(documentId: string, pageIndex: number, scale: MeasureScale): void {
    this.session.scales.set(documentId, this.host.documentPath(documentId), pageIndex, scale);
    this.bumpScales();
  }

  /** A page's scale taken from a measurement on it, unless the page already has one. */
  adoptScale(documentId: string, pageIndex: number, scale: MeasureScale): void {
    if (this.scaleOf(documentId, pageIndex)) return;
    this.session.scales.adopt(documentId, pageIndex, scale);
    this.bumpScales();
  }

  private bumpScales(): void {
    this.scaleRevision.setState((s) => ({ revision: s.revision + 1 }));
  }

  /** The calibrate tool measured a line: the document's bar asks for its real length. */
  calibrate(documentId: string, pageIndex: number, lengthPt: number, rows?: ClientRows): void {
    this.calibrations.setState({ [documentId]: { documentId, pageIndex, lengthPt, rows } });
  }

  endCalibration(documentId: string): void {
    this.calibrations.setState({ [documentId]: undefined });
  }

  /** The document reloaded: its lines are read again when next needed. */
  dropDocument(documentId: string): void {
    this.session.dropDocument(documentId);
  }

  /** The document closed: its lines and window scales go. */
  forgetDocument(documentId: string): void {
    this.session.dropDocument(documentId);
    this.session.scales.forgetDocument(documentId);
  }

  toolDeps(): MeasureToolDeps {
    return {
      session: this.session,
      prefs: () => this.prefs.getState(),
      gridStep: () => this.gridStep(),
      scaleOf: (documentId, pageIndex) => this.scaleOf(documentId, pageIndex),
      calibrate: (documentId, pageIndex, lengthPt, rows) => this.calibrate(documentId, pageIndex, lengthPt, rows),
      t: translate,
    };
  }
}

export const measureRuntime = new MeasureRuntime();
