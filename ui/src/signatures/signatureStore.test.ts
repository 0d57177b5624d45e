import { describe, expect, test, vi } from "vitest";
import { createSignatureStore, parse, serialise, SIGNATURES_STORAGE_KEY, type SignatureEntry } from "./signatureStore";

const drawn: SignatureEntry = {
  id: "d1",
  createdAt: "2026-03-03T10:00:00.000Z",
  signature: {
    creationType: "draw",
    inkData: { inkList: [{ points: [{ x: 1, y: 2 }] }], strokeWidth: 3, strokeColor: "#0b1f5c", size: { width: 300, height: 100 } },
    previewDataUrl: "data:image/png;base64,AAAA",
  },
};
const photo: SignatureEntry = {
  id: "p1",
  createdAt: "2026-03-03T10:00:00.000Z",
  signature: {
    creationType: "upload",
    label: "幅40mm",
    imageMimeType: "image/png",
    imageSize: { width: 4, height: 2 },
    imageData: new Uint8Array([137, 80, 78, 71, 0, 255]),
    previewDataUrl: "data:image/png;base64,BBBB",
  },
};

function memory(): Storage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  } as unknown as Storage & { data: Map<string, string> };
}

describe("saved signatures", () => {
  test("photo bytes are stored as Base64 and read back; drawn ones unchanged", () => {
    const text = serialise([drawn, photo]);
    const stored = JSON.parse(text);
    expect(stored[0]).toEqual(JSON.parse(JSON.stringify(drawn)));
    expect(stored[1].signature.imageData).toBe("iVBORwD/");
    expect(parse(text)).toEqual([drawn, photo]);
  });

  test.each([
    ["not JSON", "{"],
    ["not a list", '{"id":"x"}'],
    ["nothing", null],
  ])("%s reads as no signatures", (_, text) => {
    expect(parse(text)).toEqual([]);
  });

  test("entries that do not read are left out", () => {
    expect(parse(JSON.stringify([{ id: 3 }, { id: "x", signature: { creationType: "upload", imageData: "!!", previewDataUrl: "" } }, drawn]))).toEqual([drawn]);
  });

  test("every change writes the whole list; a failed write is reported and the list keeps the change", () => {
    const storage = memory();
    const signatures = createSignatureStore(storage);
    signatures.add(drawn);
    signatures.add(photo);
    expect(parse(storage.data.get(SIGNATURES_STORAGE_KEY)!)).toEqual([drawn, photo]);
    signatures.remove("d1");
    expect(parse(storage.data.get(SIGNATURES_STORAGE_KEY)!)).toEqual([photo]);
    expect(createSignatureStore(storage).entries()).toEqual([photo]);

    const failed = vi.fn();
    const full = { getItem: () => null, setItem: () => { throw new Error("quota"); } };
    const broken = createSignatureStore(full, failed);
    broken.add(drawn);
    expect(failed).toHaveBeenCalledOnce();
    expect(broken.entries()).toEqual([drawn]);
  });
});
