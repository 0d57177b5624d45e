import { describe, expect, test, vi } from "vitest";
import { translate } from "../i18n/i18n";
import { createDocumentStore } from "./documentStore";
import { CHANGED_KEY, DocumentChangedError, replaceContent, type ContentStep } from "./replaceContent";

function setup() {
  const documents = createDocumentStore();
  documents.add({ id: "d", name: "a.pdf", path: "/a.pdf", snapshot: null, dirty: false, pageCount: 2, password: null, saving: false, suggestedDir: null });
  const reloadWith = vi.fn(async (id: string, _bytes: Uint8Array, patch: object) => documents.replaced(id, patch));
  const exportBytes = vi.fn(async (id: string) => ({ bytes: new Uint8Array([1]), editGeneration: documents.get(id)!.editGeneration, pageCount: 2 }));
  const run = <T>(work: (step: ContentStep) => Promise<T>, key?: string) => replaceContent({ documents, exportBytes, reloadWith }, "d", work, key);
  return { documents, reloadWith, exportBytes, run };
}

// What happens between the export and the answer of the back end, and what the operation finds.
const CASES = [
  { name: "nothing", meanwhile: () => undefined, reloaded: true },
  { name: "an edit", meanwhile: (s: ReturnType<typeof setup>) => s.documents.update("d", { dirty: true }), reloaded: false },
  { name: "another operation's reload", meanwhile: (s: ReturnType<typeof setup>) => void s.reloadWith("d", new Uint8Array([3]), { dirty: false }), reloaded: false },
  { name: "the document closed", meanwhile: (s: ReturnType<typeof setup>) => s.documents.remove("d"), reloaded: false },
];

describe("replaceContent", () => {
  test.each(CASES)("with $name during the back end's work", async (c) => {
    const s = setup();
    const seen: number[] = [];
    const work = async (step: ContentStep) => {
      const bytes = await step.export();
      seen.push(s.documents.get("d")!.processing);
      c.meanwhile(s);
      await step.replace(new Uint8Array([...bytes, 2]));
      return "done";
    };
    if (c.reloaded) {
      expect(await s.run(work)).toBe("done");
      expect(s.reloadWith).toHaveBeenCalledWith("d", new Uint8Array([1, 2]), { dirty: true });
    } else {
      const failure = await s.run(work).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(DocumentChangedError);
      expect((failure as Error).message).toBe(translate(CHANGED_KEY));
      expect(s.reloadWith).not.toHaveBeenCalledWith("d", new Uint8Array([1, 2]), expect.anything());
    }
    // The guard is held while the back end works, and given back in every case.
    expect(seen).toEqual([1]);
    expect(s.documents.get("d")?.processing ?? 0).toBe(0);
  });

  test("an edit keeps the document dirty; the caller's wording is used", async () => {
    const s = setup();
    const failure = await s
      .run(async (step) => {
        await step.export();
        s.documents.update("d", { dirty: true });
        await step.replace(new Uint8Array([2]));
      }, "ocr.local.changed")
      .catch((e: Error) => e.message);
    expect(failure).toBe(translate("ocr.local.changed"));
    expect(s.documents.get("d")).toMatchObject({ dirty: true, editGeneration: 1, renderRevision: 0 });
  });

  test("the generation compared is the one of the last export", async () => {
    const s = setup();
    await s.run(async (step) => {
      await step.export();
      s.documents.update("d", { dirty: true });
      expect(step.changed()).toBe(true);
      await step.export();
      expect(step.changed()).toBe(false);
      await step.replace(new Uint8Array([2]), { dirty: false });
    });
    expect(s.reloadWith).toHaveBeenCalledWith("d", new Uint8Array([2]), { dirty: false });
  });

  test("a failing operation gives the guard back and reloads nothing", async () => {
    const s = setup();
    const failure = await s
      .run(async (step) => {
        await step.export();
        throw new Error("back end failed");
      })
      .catch((e: Error) => e.message);
    expect(failure).toBe("back end failed");
    expect(s.reloadWith).not.toHaveBeenCalled();
    expect(s.documents.get("d")!.processing).toBe(0);
  });
});
