// A pending request for a tool of a document's annotation bar (from a shortcut), taken once.
import { createStore } from "zustand/vanilla";

export interface ToolRequest {
  documentId: string;
  toolId: string;
  n: number;
}

export function createToolRequestStore() {
  const store = createStore<{ req: ToolRequest | null }>(() => ({ req: null }));
  let count = 0;
  return {
    store,
    requestTool(documentId: string, toolId: string): void {
      count += 1;
      store.setState({ req: { documentId, toolId, n: count } });
    },
    // The requested tool for this document, once; nothing for a request of another document.
    takeToolRequest(documentId: string): string | null {
      const req = store.getState().req;
      if (!req || req.documentId !== documentId) return null;
      store.setState({ req: null });
      return req.toolId;
    },
  };
}

export type ToolRequestStore = ReturnType<typeof createToolRequestStore>;

export const toolRequests: ToolRequestStore = createToolRequestStore();
