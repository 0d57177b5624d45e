// The page organizer's not yet applied changes per document: at most one apply function each, which
// saving and moving run first. A flush while one runs joins it.
type Apply = () => Promise<boolean>;

export function createPendingPageChanges() {
  const registered = new Map<string, Apply>();
  const running = new Map<string, Promise<boolean>>();
  return {
    set(id: string, apply: Apply | null): void {
      if (apply) registered.set(id, apply);
      else registered.delete(id);
    },
    has: (id: string) => registered.has(id),
    flush(id: string): Promise<boolean> {
      const apply = registered.get(id);
      if (!apply) return Promise.resolve(true);
      const existing = running.get(id);
      if (existing) return existing;
      const promise = Promise.resolve()
        .then(apply)
        .finally(() => running.delete(id));
      running.set(id, promise);
      return promise;
    },
  };
}

export const pendingPageChanges = createPendingPageChanges();
