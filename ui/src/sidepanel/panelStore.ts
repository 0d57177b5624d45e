// Per document: whether the side panel is open and which tab it shows. Kept apart from the view so
// that a document reloaded in place (a restored version) keeps its panel as it was.
import { createStore } from "zustand/vanilla";

export const PANEL_TABS = ["thumbs", "bookmarks", "comments", "history", "measure"] as const;
export type PanelTab = (typeof PANEL_TABS)[number];

export interface PanelState {
  open: boolean;
  tab: PanelTab;
}

export const INITIAL_PANEL: PanelState = { open: true, tab: "thumbs" };

export const panelStore = createStore<Record<string, PanelState>>(() => ({}));

export function panelOf(documentId: string): PanelState {
  return panelStore.getState()[documentId] ?? INITIAL_PANEL;
}

function patch(documentId: string, change: Partial<PanelState>): void {
  panelStore.setState((s) => ({ ...s, [documentId]: { ...panelOf(documentId), ...change } }));
}

export function togglePanel(documentId: string): void {
  patch(documentId, { open: !panelOf(documentId).open });
}

export function showTab(documentId: string, tab: PanelTab): void {
  patch(documentId, { tab, open: true });
}

