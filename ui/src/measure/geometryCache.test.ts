import { describe, expect, it, vi } from "vitest";
import { PageGeometryCache, type GeometrySource } from "./geometryCache";
import { LineSnapper } from "./snapper";

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((a, b) => {
    resolve = a;
    reject = b;
  });
  return { promise, resolve, reject };
}

function setup(fetch: GeometrySource["fetch"]) {
  const source = {
    exportPage: vi.fn(async (pageIndex: number) => new Uint8Array([pageIndex])),
    fetch: vi.fn(fetch),
    fromFile: vi.fn((_pageIndex: number): Promise<Float32Array> | null => null),
  };
  const log = { info: vi.fn(), error: vi.fn() };
  const changed = vi.fn();
  return { source, log, changed, cache: new PageGeometryCache(source, changed, log, () => 0) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("page geometry cache", () => {
  it("loads each page once from a PDF of that page alone and logs the page from 1", async () => {
    const { source, log, changed, cache } = setup(async () => new Float32Array([0, 0, 10, 0]));
    expect(cache.lookup(0)).toBe("loading");
    expect(cache.lookup(0)).toBe("loading");
    cache.lookup(3);
    await flush();
    expect(cache.lookup(0)).toBeInstanceOf(LineSnapper);
    expect(source.exportPage.mock.calls).toEqual([[0], [3]]);
    // The one-page PDF holds the page as its first, with no password.
    expect(source.fetch.mock.calls).toEqual([
      [new Uint8Array([0]), 0, null],
      [new Uint8Array([3]), 0, null],
    ]);
    expect(log.info).toHaveBeenCalledWith("[measure] export of page 4: 1 bytes in 0 ms");
    expect(log.info).toHaveBeenCalledWith("[measure] page 4: 1 segments in 0 ms");
    expect(changed).toHaveBeenCalledWith(3);
  });

  it("marks a failed page and keeps it failed until the document reloads", async () => {
    const { source, log, cache } = setup(async () => {
      throw new Error("broken");
    });
    cache.lookup(1);
    await flush();
    expect(cache.lookup(1)).toBe("failed");
    expect(log.error).toHaveBeenCalledWith("[measure] geometry failed", expect.any(Error));
    expect(source.fetch).toHaveBeenCalledTimes(1);
    cache.drop();
    expect(cache.lookup(1)).toBe("loading");
  });

  it("a document that is its file unchanged has its lines read from the file; a changed file falls back to the export", async () => {
    const { source, log, cache } = setup(async () => new Float32Array([0, 0, 10, 0]));
    source.fromFile.mockImplementation((pageIndex) =>
      pageIndex === 0 ? Promise.resolve(new Float32Array([0, 0, 5, 5, 1, 1, 2, 2])) : Promise.reject(new Error("changed on disk")),
    );
    cache.lookup(0);
    cache.lookup(1);
    await flush();
    const fromFile = cache.lookup(0);
    expect(fromFile).toBeInstanceOf(LineSnapper);
    expect((fromFile as LineSnapper).size).toBe(2);
    expect((cache.lookup(1) as LineSnapper).size).toBe(1);
    expect(source.exportPage.mock.calls).toEqual([[1]]);
    expect(log.info).toHaveBeenCalledWith("[measure] page 2 not read from the file (changed on disk): exported instead");
  });

  it("a page whose export fails is failed alone; the next page exports its own", async () => {
    const { source, cache } = setup(async () => new Float32Array([0, 0, 10, 0]));
    source.exportPage.mockImplementationOnce(async () => {
      throw new Error("engine busy");
    });
    cache.lookup(1);
    await flush();
    expect(cache.lookup(1)).toBe("failed");
    expect(source.fetch).not.toHaveBeenCalled();
    cache.lookup(2);
    await flush();
    expect(cache.lookup(2)).toBeInstanceOf(LineSnapper);
  });

  it("throws away an answer that arrives after the document reloaded", async () => {
    const late = deferred<Float32Array>();
    const { changed, cache } = setup(() => late.promise);
    cache.lookup(0);
    cache.drop();
    late.resolve(new Float32Array([0, 0, 1, 1]));
    await flush();
    expect(changed).not.toHaveBeenCalled();
  });
});
