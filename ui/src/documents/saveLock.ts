// At most one save per document: a request while one runs joins it.
export class SaveLocks {
  private running = new Map<string, Promise<boolean>>();

  current(id: string): Promise<boolean> | undefined {
    return this.running.get(id);
  }

  // Runs `work` unless a save of `id` runs already, in which case its promise is answered.
  run(id: string, work: () => Promise<boolean>): Promise<boolean> {
    const existing = this.running.get(id);
    if (existing) return existing;
    const promise: Promise<boolean> = Promise.resolve()
      .then(work)
      .finally(() => {
        if (this.running.get(id) === promise) this.running.delete(id);
      });
    this.running.set(id, promise);
    return promise;
  }
}
