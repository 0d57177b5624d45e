import { describe, expect, test } from "vitest";
import { createDocumentStore, type NewRecord } from "./documentStore";
import { SaveLocks } from "./saveLock";

function record(id: string): NewRecord {
  return { id, name: `${id}.pdf`, path: `/d/${id}.pdf`, snapshot: null, dirty: false, pageCount: 1, password: null, saving: false, suggestedDir: null };
}

function storeWith(...ids: string[]) {
  const s = createDocumentStore();
  for (const id of ids) s.add(record(id));
  return s;
}

describe("DocumentStore", () => {
  test("add appends and shows; a dirty update raises the generation, others do not", () => {
    const s = storeWith("a", "b");
    expect(s.view()).toEqual({ kind: "doc", id: "b" });
    s.update("a", { dirty: true });
    s.update("a", { saving: true });
    s.update("a", { dirty: true });
    expect(s.get("a")?.editGeneration).toBe(2);
  });

  test("markSaved with an edit during the save keeps it dirty but moves path and snapshot", () => {
    const s = storeWith("a");
    s.update("a", { dirty: true });
    const exported = s.get("a")!.editGeneration;
    s.update("a", { dirty: true, pageCount: 3 });
    s.markSaved("a", exported, { path: "/new.pdf", name: "new.pdf", snapshot: { stamp: 1 }, pageCount: 2 });
    expect(s.get("a")).toMatchObject({ dirty: true, path: "/new.pdf", name: "new.pdf", snapshot: { stamp: 1 }, pageCount: 3 });
    s.markSaved("a", s.get("a")!.editGeneration, { path: "/new.pdf", name: "new.pdf", snapshot: { stamp: 2 }, pageCount: 2 });
    expect(s.get("a")).toMatchObject({ dirty: false, pageCount: 2 });
  });

  test.each([
    { name: "the view moves to the record now at the same place", ids: ["a", "b", "c"], view: "b", remove: "b", expected: { kind: "doc", id: "c" } },
    { name: "removing the last one moves the view to the new last one", ids: ["a", "b", "c"], view: "c", remove: "c", expected: { kind: "doc", id: "b" } },
    { name: "removing the only one shows the start view", ids: ["a"], view: "a", remove: "a", expected: { kind: "home" } },
    { name: "removing another record keeps the view", ids: ["a", "b"], view: "a", remove: "b", expected: { kind: "doc", id: "a" } },
  ])("remove: $name", ({ ids, view, remove, expected }) => {
    const s = storeWith(...ids);
    s.show({ kind: "doc", id: view });
    s.remove(remove);
    expect(s.view()).toEqual(expected);
    expect(s.docs().map((d) => d.id)).toEqual(ids.filter((i) => i !== remove));
  });

  test.each([
    { id: "a", index: 2, order: "bca" },
    { id: "c", index: -5, order: "cab" },
    { id: "a", index: 99, order: "bca" },
    { id: "b", index: 1, order: "abc" },
  ])("reorder $id to $index gives $order", ({ id, index, order }) => {
    const s = storeWith("a", "b", "c");
    const before = s.docs();
    s.reorder(id, index);
    expect(s.docs().map((d) => d.id).join("")).toBe(order);
    if (order === "abc") expect(s.docs()).toBe(before);
  });

  test("a processing guard releases once and never below zero", () => {
    const s = storeWith("a");
    const release = s.guard("a");
    expect(s.get("a")?.processing).toBe(1);
    release();
    release();
    expect(s.get("a")?.processing).toBe(0);
  });
});

describe("SaveLocks", () => {
  test("a second request while a save runs joins it; the next one runs anew", async () => {
    const locks = new SaveLocks();
    let runs = 0;
    let finish!: (ok: boolean) => void;
    const work = () => {
      runs++;
      return new Promise<boolean>((resolve) => (finish = resolve));
    };
    const first = locks.run("a", work);
    const second = locks.run("a", work);
    expect(second).toBe(first);
    await Promise.resolve();
    finish(true);
    expect(await first).toBe(true);
    expect(locks.current("a")).toBeUndefined();
    const third = locks.run("a", async () => false);
    expect(third).not.toBe(first);
    expect(await third).toBe(false);
    expect(runs).toBe(1);
  });

  test("a failing save releases the lock", async () => {
    const locks = new SaveLocks();
    await expect(locks.run("a", () => {
      throw new Error("boom");
    })).rejects.toThrow("boom");
    expect(locks.current("a")).toBeUndefined();
  });
});
