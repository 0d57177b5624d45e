import { describe, expect, test } from "vitest";
import { createThumbnailQueue } from "./thumbnailQueue";

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("thumbnail queue", () => {
  test("runs a few at a time; a request cancelled before its turn is never sent", async () => {
    const queue = createThumbnailQueue(2);
    const sent: number[] = [];
    const gates = Array.from({ length: 4 }, () => deferred<number>());
    const got: number[] = [];
    const requests = gates.map((gate, i) =>
      queue.enqueue(
        () => {
          sent.push(i);
          return gate.promise;
        },
        (v) => got.push(v),
        () => undefined,
      ),
    );
    expect(sent).toEqual([0, 1]);
    requests[2].cancel();
    requests[1].cancel();
    gates[0].resolve(0);
    gates[1].resolve(1);
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([0, 1, 3]);
    gates[3].resolve(3);
    await new Promise((r) => setTimeout(r, 0));
    // A request cancelled while running is not reported.
    expect(got).toEqual([0, 3]);
    expect(queue.running()).toBe(0);
  });
});
