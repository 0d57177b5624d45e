// The sections of the keyboard help: a key column (a key text, or a dictionary key to translate)
// and a description; rows that name a command show the command's effective key instead.
export interface HelpRow {
  keys: string;
  translateKeys?: boolean;
  description: string;
  command?: string;
}

export interface HelpSection {
  title: string;
  rows: HelpRow[];
}

export const HELP_SECTIONS: readonly HelpSection[] = [
  {
    title: "support.keys.general",
    rows: [
      { keys: "Ctrl+O", description: "support.keys.open", command: "open" },
      { keys: "Ctrl+Tab / Ctrl+Shift+Tab", description: "support.keys.tabs" },
      { keys: "Ctrl+W", description: "support.keys.closeTab", command: "closeTab" },
      { keys: "windows.keys.dragTab", translateKeys: true, description: "windows.keys.dragTabAction" },
      { keys: "F1", description: "support.keys.show" },
    ],
  },
  {
    title: "support.keys.edit",
    rows: [
      { keys: "Ctrl+S", description: "support.keys.save", command: "save" },
      { keys: "Ctrl+Shift+S", description: "support.keys.saveAs", command: "saveAs" },
      { keys: "Ctrl+P", description: "support.keys.print", command: "print" },
      { keys: "Ctrl+Z / Ctrl+Y", description: "support.keys.undo" },
      { keys: "Ctrl+C", description: "support.keys.copy" },
      { keys: "Ctrl+X / Ctrl+V", description: "support.keys.cutPaste" },
      { keys: "Delete", description: "support.keys.deleteAnnotation" },
      { keys: "Esc", description: "support.keys.selectTool" },
    ],
  },
  {
    title: "support.keys.zoom",
    rows: [
      { keys: "support.keys.wheel", translateKeys: true, description: "support.keys.zoomAreas" },
      { keys: "Ctrl+“+” / Ctrl+“−”", description: "support.keys.zoomInOut" },
      { keys: "Ctrl+0", description: "support.keys.fitPage", command: "fitPage" },
      { keys: "Ctrl+1", description: "support.keys.actualSize", command: "actualSize" },
      { keys: "Ctrl+2", description: "support.keys.fitWidth", command: "fitWidth" },
    ],
  },
  {
    title: "support.keys.navigation",
    rows: [
      { keys: "PageDown / Space", description: "support.keys.down" },
      { keys: "PageUp / Shift+Space", description: "support.keys.up" },
      { keys: "↑ / ↓", description: "support.keys.scroll" },
      { keys: "← / →", description: "support.keys.previousNext" },
      { keys: "Home / End", description: "support.keys.firstLast" },
      { keys: "Ctrl+G", description: "support.keys.goTo", command: "gotoPage" },
      { keys: "Ctrl+F", description: "support.keys.find", command: "search" },
      { keys: "H", description: "support.keys.pan", command: "hand" },
      { keys: "F4", description: "support.keys.sidebar", command: "sidebar" },
    ],
  },
  {
    title: "support.keys.pages",
    rows: [
      { keys: "Ctrl+A", description: "support.keys.selectPages" },
      { keys: "support.keys.multiKey", translateKeys: true, description: "support.keys.multi" },
      { keys: "R / Shift+R", description: "support.keys.rotate" },
      { keys: "Delete", description: "support.keys.deletePage" },
      { keys: "Esc", description: "support.keys.clear" },
    ],
  },
  {
    title: "support.keys.desk",
    rows: [
      { keys: "Enter", description: "support.keys.openSelected" },
      { keys: "F2", description: "support.keys.rename" },
      { keys: "Delete", description: "support.keys.trash" },
      { keys: "Backspace", description: "support.keys.parent" },
      { keys: "Ctrl+A", description: "support.keys.selectAll" },
      { keys: "Ctrl+F", description: "support.keys.filter" },
      { keys: "F5", description: "support.keys.refresh" },
    ],
  },
];
