// Documents arriving from other windows are taken one after the other by a single drain; a move's
// answer decides whether the document leaves this window.

// A drain that takes entries until none is left and gives each to `open`. A call while one runs does
// nothing: the running drain takes whatever arrived meanwhile. Failures are logged.
export function createDrain<T>(take: () => Promise<T | null>, open: (entry: T) => Promise<unknown>): () => Promise<void> {
  let running = false;
  return async () => {
    if (running) return;
    running = true;
    try {
      for (;;) {
        const entry = await take();
        if (entry === null || entry === undefined) break;
        await open(entry);
      }
    } catch (failure) {
      console.error("taking a document from another window failed", failure);
    } finally {
      running = false;
    }
  };
}

// After the other window took the document: it leaves this window only when nothing was edited here
// since the call went out; otherwise it stays (the other window holds the earlier state).
export function moveOutcome(generationAtCall: number, generationNow: number | undefined): "moved" | "keptChanged" {
  if (generationNow === undefined || generationNow === generationAtCall) return "moved";
  return "keptChanged";
}

// The fields of a received document's description, read defensively.
export interface HandoffMeta {
  handoffId: string | null;
  name: string;
  path: string | null;
  snapshot: unknown;
  password: string | null;
  suggestedDir: string | null;
  dirty: boolean;
}

export function readHandoffMeta(meta: unknown): HandoffMeta {
  const m = (meta && typeof meta === "object" ? meta : {}) as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
  return {
    handoffId: text(m.handoffId),
    name: text(m.name) ?? "document.pdf",
    path: text(m.path),
    snapshot: m.snapshot && typeof m.snapshot === "object" ? m.snapshot : null,
    password: text(m.password),
    suggestedDir: text(m.suggestedDir),
    dirty: m.dirty === true,
  };
}
