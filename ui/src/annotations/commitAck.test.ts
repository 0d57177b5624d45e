import { describe, expect, test } from "vitest";
import { installCommitAck, type Action, type TrackedLike, type WriteEvent } from "./commitAck";

type Obj = { id: string; pageIndex: number; color: string };
type Tracked = TrackedLike & { object: Obj };

// A plug-in that behaves as the viewer's does: edits mark annotations pending, a commit hands the
// pending objects to the engine, reports each write, and marks every uid it took as written; while
// changes remain pending it commits again.
class FakePlugin {
  state: { documents: Record<string, { byUid: Record<string, Tracked>; hasPendingChanges: boolean }> } = {
    documents: { d: { byUid: {}, hasPendingChanges: false } },
  };
  writes: { kind: string; object: Obj }[] = [];
  private listeners: ((e: WriteEvent) => void)[] = [];
  private engine: (() => void)[] = [];

  onEvent(listener: (e: WriteEvent) => void) {
    this.listeners.push(listener);
  }

  dispatch(action: Action): unknown {
    const doc = this.state.documents.d;
    const p = action.payload as { id: string; patch: Partial<Obj>; committedUids: string[] };
    if (action.type === "ANNOTATION/CREATE_ANNOTATION") {
      const object = action.payload as unknown as Obj;
      doc.byUid = { ...doc.byUid, [object.id]: { commitState: "new", object } };
      doc.hasPendingChanges = true;
    } else if (action.type === "ANNOTATION/PATCH_ANNOTATION") {
      const prev = doc.byUid[p.id];
      const commitState = prev.commitState === "synced" || prev.commitState === "moved" ? "dirty" : prev.commitState;
      doc.byUid = { ...doc.byUid, [p.id]: { commitState, object: { ...prev.object, ...p.patch } } };
      doc.hasPendingChanges = true;
    } else if (action.type === "ANNOTATION/COMMIT") {
      const set = new Set(p.committedUids);
      let still = false;
      const byUid: Record<string, Tracked> = {};
      for (const [uid, ta] of Object.entries(doc.byUid)) {
        if (set.has(uid)) byUid[uid] = { ...ta, commitState: ["dirty", "new", "moved"].includes(ta.commitState) ? "synced" : ta.commitState };
        else {
          byUid[uid] = ta;
          if (ta.commitState !== "synced") still = true;
        }
      }
      doc.byUid = byUid;
      doc.hasPendingChanges = still;
    }
    return undefined;
  }

  commit(): void {
    const doc = this.state.documents.d;
    const batch = Object.entries(doc.byUid).filter(([, ta]) => ta.commitState !== "synced");
    if (batch.length === 0) return;
    this.engine.push(() => {
      for (const [, ta] of batch) {
        const type = ta.commitState === "new" ? "create" : "update";
        this.writes.push({ kind: type, object: ta.object });
        for (const l of this.listeners) l({ type, documentId: "d", annotation: ta.object, committed: true });
      }
      this.dispatch({ type: "ANNOTATION/COMMIT", payload: { documentId: "d", committedUids: batch.map(([uid]) => uid) } });
      if (this.state.documents.d.hasPendingChanges) this.commit();
    });
  }

  // The engine finishes its oldest write.
  finishWrite(): void {
    this.engine.shift()?.();
  }
}

function setup(guarded: boolean) {
  const plugin = new FakePlugin();
  if (guarded) plugin.onEvent(installCommitAck(plugin));
  plugin.dispatch({ type: "ANNOTATION/CREATE_ANNOTATION", payload: { id: "a", pageIndex: 0, color: "#000000" } });
  return plugin;
}

describe("commit acknowledgement", () => {
  test("an edit made while its creation is being written is written by the next commit", () => {
    const plugin = setup(true);
    plugin.commit();
    plugin.dispatch({ type: "ANNOTATION/PATCH_ANNOTATION", payload: { id: "a", patch: { color: "#ff0000" } } });
    plugin.finishWrite();
    expect(plugin.state.documents.d.hasPendingChanges).toBe(true);
    expect(plugin.state.documents.d.byUid.a.commitState).toBe("dirty");
    plugin.finishWrite();
    expect(plugin.writes.map((w) => [w.kind, w.object.color])).toEqual([
      ["create", "#000000"],
      ["update", "#ff0000"],
    ]);
    expect(plugin.state.documents.d.hasPendingChanges).toBe(false);
  });

  test("an edit during an update stays dirty and is written next", () => {
    const plugin = setup(true);
    plugin.commit();
    plugin.finishWrite();
    plugin.dispatch({ type: "ANNOTATION/PATCH_ANNOTATION", payload: { id: "a", patch: { color: "#00ff00" } } });
    plugin.commit();
    plugin.dispatch({ type: "ANNOTATION/PATCH_ANNOTATION", payload: { id: "a", patch: { color: "#0000ff" } } });
    plugin.finishWrite();
    plugin.finishWrite();
    expect(plugin.writes.map((w) => w.object.color)).toEqual(["#000000", "#00ff00", "#0000ff"]);
    expect(plugin.state.documents.d.byUid.a.commitState).toBe("synced");
  });

  test("without the guard the later edit is lost", () => {
    const plugin = setup(false);
    plugin.commit();
    plugin.dispatch({ type: "ANNOTATION/PATCH_ANNOTATION", payload: { id: "a", patch: { color: "#ff0000" } } });
    plugin.finishWrite();
    plugin.finishWrite();
    expect(plugin.writes.map((w) => w.object.color)).toEqual(["#000000"]);
    expect(plugin.state.documents.d.byUid.a.commitState).toBe("synced");
  });

  test("an untouched annotation is simply marked written", () => {
    const plugin = setup(true);
    plugin.commit();
    plugin.finishWrite();
    plugin.finishWrite();
    expect(plugin.writes).toHaveLength(1);
    expect(plugin.state.documents.d.byUid.a.commitState).toBe("synced");
    expect(plugin.state.documents.d.hasPendingChanges).toBe(false);
  });
});
