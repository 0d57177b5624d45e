// The clean-up of empty text boxes: a FreeText made while the view is open, or one that had text
// when it was selected, is watched; once it is empty, not selected and not being edited, it goes.

export interface WatchedState {
  exists: boolean;
  freeText: boolean;
  ownBubble: boolean;
  contents: string;
  selected: boolean;
  editing: boolean;
}

export interface CleanupHost {
  look(id: string): WatchedState;
  remove(ids: string[]): void;
  now(): number;
}

export const AFTER_CREATE_MS = 800;
export const AFTER_EVENT_MS = 400;
export const RECHECK_MS = 800;

export class EmptyTextCleanup {
  private watched = new Map<string, number>(); // id → when it was created (0: not made here)
  private timer: ReturnType<typeof setTimeout> | null = null;
  private due = Infinity;

  constructor(private host: CleanupHost) {}

  created(id: string): void {
    this.watched.set(id, this.host.now());
    this.schedule(AFTER_CREATE_MS);
  }

  // A FreeText that loses the selection after having had text when it was selected.
  watch(id: string): void {
    if (!this.watched.has(id)) this.watched.set(id, 0);
  }

  // A selection change, a focus loss or a pointer press anywhere.
  nudge(): void {
    if (this.watched.size > 0) this.schedule(AFTER_EVENT_MS);
  }

  isWatched(id: string): boolean {
    return this.watched.has(id);
  }

  dispose(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.watched.clear();
  }

  check(): void {
    const gone: string[] = [];
    const now = this.host.now();
    for (const [id, created] of [...this.watched]) {
      const s = this.host.look(id);
      if (!s.exists || !s.freeText || s.ownBubble || s.contents.trim() !== "") {
        this.watched.delete(id);
        continue;
      }
      if ((created && now - created < AFTER_CREATE_MS) || s.selected || s.editing) continue;
      this.watched.delete(id);
      gone.push(id);
    }
    if (gone.length > 0) this.host.remove(gone);
    if (this.watched.size > 0) this.schedule(RECHECK_MS);
  }

  private schedule(ms: number): void {
    const at = this.host.now() + ms;
    if (this.timer && this.due <= at) return;
    if (this.timer) clearTimeout(this.timer);
    this.due = at;
    this.timer = setTimeout(() => {
      this.timer = null;
      this.due = Infinity;
      this.check();
    }, ms);
  }
}
