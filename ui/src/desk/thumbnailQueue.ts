// Thumbnail requests of one window, a few at a time. A request whose entry went away before its
// turn is dropped unsent, so scrolling quickly through a long folder does not leave the back end
// drawing pictures nobody will see.

export const THUMBNAIL_PARALLEL = 4;

export interface QueuedRequest {
  // Drops the request if it has not been sent yet.
  cancel(): void;
}

export function createThumbnailQueue(parallel = THUMBNAIL_PARALLEL) {
  const waiting: { run: () => Promise<void>; cancelled: boolean }[] = [];
  let running = 0;

  const pump = () => {
    while (running < parallel && waiting.length > 0) {
      const next = waiting.shift()!;
      if (next.cancelled) continue;
      running++;
      void next.run().finally(() => {
        running--;
        pump();
      });
    }
  };

  return {
    // Runs `work` when a place is free; its outcome goes to the callbacks unless cancelled meanwhile.
    enqueue<T>(work: () => Promise<T>, done: (value: T) => void, failed: (failure: unknown) => void): QueuedRequest {
      const item = {
        cancelled: false,
        run: () =>
          work().then(
            (value) => void (!item.cancelled && done(value)),
            (failure) => void (!item.cancelled && failed(failure)),
          ),
      };
      waiting.push(item);
      pump();
      return { cancel: () => void (item.cancelled = true) };
    },
    pending: () => waiting.filter((w) => !w.cancelled).length,
    running: () => running,
  };
}

export const thumbnailQueue = createThumbnailQueue();
