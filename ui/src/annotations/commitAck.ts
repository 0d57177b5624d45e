// Keeps an annotation edit made while the engine was writing the previous one. The viewer's
// annotation plug-in marks every annotation of a finished commit as written, also one that the user
// changed again meanwhile, so that change would never reach the file. This guard remembers, per
// document and annotation, the object each engine write took; when the commit is marked, an
// annotation whose object has changed since (or that was deleted) stays pending, and the plug-in's
// next commit writes it.

export const COMMIT_ACTION = "ANNOTATION/COMMIT";
export const CLEANUP_ACTION = "ANNOTATION/CLEANUP_STATE";
export const PATCH_ACTION = "ANNOTATION/PATCH_ANNOTATION";

export interface Action {
  type: string;
  payload?: unknown;
}

export interface TrackedLike {
  commitState: string;
  object: { id: string; pageIndex: number };
}

export interface WriteEvent {
  type: string;
  documentId: string;
  annotation: { id: string };
  committed: boolean;
}

const PENDING = new Set(["new", "dirty", "moved", "deleted"]);

export class CommitAck {
  private readonly records = new Map<string, Map<string, { type: string; object: unknown }>>();

  constructor(private readonly byUid: (documentId: string) => Record<string, TrackedLike> | undefined) {}

  // An engine write the plug-in reports as done.
  onEvent(event: WriteEvent): void {
    if (!event.committed || (event.type !== "create" && event.type !== "update")) return;
    if (!this.byUid(event.documentId)?.[event.annotation.id]) return;
    let doc = this.records.get(event.documentId);
    if (!doc) this.records.set(event.documentId, (doc = new Map()));
    doc.set(event.annotation.id, { type: event.type, object: event.annotation });
  }

  // Passes an action of the plug-in to its store, adjusted: a commit marks only what it really wrote.
  dispatch(action: Action, next: (action: Action) => unknown): unknown {
    if (action.type === CLEANUP_ACTION) {
      this.records.delete(String(action.payload));
      return next(action);
    }
    if (action.type !== COMMIT_ACTION) return next(action);
    const { documentId, committedUids } = action.payload as { documentId: string; committedUids: string[] };
    const doc = this.records.get(documentId);
    const before = this.byUid(documentId) ?? {};
    const follow: Action[] = [];
    const held = new Set<string>();
    for (const uid of committedUids) {
      const record = doc?.get(uid);
      if (!record) continue;
      doc!.delete(uid);
      const tracked = before[uid];
      if (!tracked || !PENDING.has(tracked.commitState)) continue;
      if (tracked.commitState !== "deleted" && tracked.object === record.object) continue;
      if (tracked.commitState === "new" && record.type === "create") {
        // Written once already: marked written, then changed again, so that the next commit updates
        // it rather than creating it a second time.
        follow.push({ type: PATCH_ACTION, payload: { documentId, pageIndex: tracked.object.pageIndex, id: uid, patch: {} } });
      } else {
        // Left out of the mark: it keeps its state, and the document its pending changes.
        held.add(uid);
      }
    }
    const result = next({ ...action, payload: { documentId, committedUids: committedUids.filter((uid) => !held.has(uid)) } });
    for (const extra of follow) next(extra);
    return result;
  }
}

// The parts of the viewer's annotation plug-in instance the guard wraps.
export interface AnnotationPluginLike {
  dispatch(action: Action): unknown;
  state: { documents: Record<string, { byUid: Record<string, TrackedLike> } | undefined> };
}

// Wraps the plug-in's own dispatch; answers the function that records its write events.
export function installCommitAck(plugin: AnnotationPluginLike): (event: WriteEvent) => void {
  const ack = new CommitAck((id) => plugin.state.documents[id]?.byUid);
  const original = plugin.dispatch.bind(plugin);
  plugin.dispatch = (action: Action) => ack.dispatch(action, original);
  return (event) => ack.onEvent(event);
}
