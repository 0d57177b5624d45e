// The window's snapshot and pointer modes: at most one document in each. Starting the pointer ends
// the snapshot and the other way round; both end when their view goes inactive.
import { createStore } from "zustand/vanilla";

export interface ViewModes {
  snapshot: string | null;
  laser: string | null;
}

export const viewModes = createStore<ViewModes>(() => ({ snapshot: null, laser: null }));

export function startSnapshot(documentId: string): void {
  viewModes.setState({ snapshot: documentId, laser: null });
}

export function startLaser(documentId: string): void {
  viewModes.setState({ laser: documentId, snapshot: null });
}

export function endSnapshot(documentId?: string): void {
  const s = viewModes.getState();
  if (s.snapshot !== null && (documentId === undefined || s.snapshot === documentId)) viewModes.setState({ snapshot: null });
}

export function endLaser(documentId?: string): void {
  const s = viewModes.getState();
  if (s.laser !== null && (documentId === undefined || s.laser === documentId)) viewModes.setState({ laser: null });
}

// A view that goes inactive (or into the page organizer) leaves both modes.
export function leaveModes(documentId: string): void {
  endSnapshot(documentId);
  endLaser(documentId);
}

// ---- pointer trails ----

export const TRAIL_HOLD_MS = 1_500;
export const TRAIL_FADE_MS = 500;

export interface Trail {
  points: { x: number; y: number }[];
  endedAt: number | null;
}

// 1 while drawn and for 1.5 s after, then down to 0 over 0.5 s.
export function trailStrength(trail: Trail, now: number): number {
  if (trail.endedAt === null) return 1;
  const age = now - trail.endedAt;
  if (age <= TRAIL_HOLD_MS) return 1;
  return Math.max(0, 1 - (age - TRAIL_HOLD_MS) / TRAIL_FADE_MS);
}

export function liveTrails(trails: readonly Trail[], now: number): Trail[] {
  return trails.filter((t) => trailStrength(t, now) > 0);
}
