// The window's measuring state: which document is being measured, each page's scale, each document's
// page geometry, the snap marker and the live readout of the measurement being drawn.
import { createStore } from "zustand/vanilla";
import { PageGeometryCache, type GeometrySource } from "./geometryCache";
import { ScaleStore } from "./scales";
import type { SnapHit } from "./snapper";
import type { MeasureScale } from "./values";

export interface SnapMarker {
  documentId: string;
  pageIndex: number;
  hit: SnapHit | null;
  loading: boolean;
  /** While the page's lines load: where the pointer is and the snap radius, in page points, so the
   * marker can show its point as soon as the lines arrive, without waiting for the next move. */
  probe?: { x: number; y: number; radius: number };
}

export interface MeasureSessionState {
  /** The document whose measure tools are active. */
  activeDocument: string | null;
  marker: SnapMarker | null;
  /** The text of the measurement being drawn, shown in the view's hint. */
  readout: string | null;
}

export const SNAP_LABELS: Record<SnapHit["kind"], string> = { end: "端点", intersection: "交点", mid: "中点", on: "線上" };
export const LOADING_LABEL = "図面の線を読み込み中…";

export class MeasureSession {
  readonly store = createStore<MeasureSessionState>(() => ({ activeDocument: null, marker: null, readout: null }));
  readonly scales: ScaleStore;
  private readonly caches = new Map<string, PageGeometryCache>();

  constructor(
    private readonly sourceOf: (documentId: string) => GeometrySource,
    scales = new ScaleStore(),
  ) {
    this.scales = scales;
  }

  setActiveDocument(documentId: string | null): void {
    if (this.store.getState().activeDocument === documentId) return;
    this.store.setState({ activeDocument: documentId, marker: null, readout: null });
  }

  /** The page's snapper or its state; null when the document is not the one being measured. */
  geometry(documentId: string, pageIndex: number) {
    if (this.store.getState().activeDocument !== documentId) return null;
    let cache = this.caches.get(documentId);
    if (!cache) {
      cache = new PageGeometryCache(this.sourceOf(documentId), (page) => this.pageLoaded(documentId, page));
      this.caches.set(documentId, cache);
    }
    return cache.lookup(pageIndex);
  }

  private pageLoaded(documentId: string, pageIndex: number): void {
    const marker = this.store.getState().marker;
    if (!marker || marker.documentId !== documentId || marker.pageIndex !== pageIndex || !marker.loading) return;
    const geometry = this.caches.get(documentId)?.lookup(pageIndex);
    const hit = marker.probe && geometry && typeof geometry === "object" ? geometry.snap(marker.probe, marker.probe.radius) : null;
    this.store.setState({ marker: { documentId, pageIndex, hit, loading: false } });
  }

  /** The document reloaded or closed: its lines are read again when next needed. */
  dropDocument(documentId: string): void {
    this.caches.get(documentId)?.drop();
    this.caches.delete(documentId);
  }

  showMarker(marker: SnapMarker | null): void {
    const current = this.store.getState().marker;
    if (sameMarker(current, marker)) return;
    this.store.setState({ marker });
  }

  setReadout(readout: string | null): void {
    if (this.store.getState().readout !== readout) this.store.setState({ readout });
  }

  /** Clears what a finished or cancelled measurement left on screen. */
  finish(): void {
    this.store.setState({ marker: null, readout: null });
  }

  scaleOf(documentId: string, path: string | null, pageIndex: number): MeasureScale | null {
    return this.scales.get(documentId, path, pageIndex);
  }
}

function sameMarker(a: SnapMarker | null, b: SnapMarker | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return (
    a.documentId === b.documentId &&
    a.pageIndex === b.pageIndex &&
    a.loading === b.loading &&
    a.hit?.kind === b.hit?.kind &&
    a.hit?.x === b.hit?.x &&
    a.hit?.y === b.hit?.y
  );
}

/** The marker's label: the snap kind, or the loading note while the page's lines load. */
export function markerLabel(marker: SnapMarker): string | null {
  if (marker.hit) return SNAP_LABELS[marker.hit.kind];
  return marker.loading ? LOADING_LABEL : null;
}
