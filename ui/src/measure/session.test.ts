import { describe, expect, it, vi } from "vitest";
import { markerLabel, MeasureSession } from "./session";
import { LineSnapper } from "./snapper";

function session() {
  const fetch = vi.fn(async () => new Float32Array([0, 0, 10, 0]));
  const s = new MeasureSession(() => ({ exportPage: async () => new Uint8Array(), fetch, fromFile: () => null }));
  return { s, fetch };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("measure session", () => {
  it("loads geometry only for the document being measured and lifts the loading marker when it arrives", async () => {
    const { s, fetch } = session();
    expect(s.geometry("a", 0)).toBeNull();
    s.setActiveDocument("a");
    expect(s.geometry("a", 0)).toBe("loading");
    s.showMarker({ documentId: "a", pageIndex: 0, hit: null, loading: true });
    expect(markerLabel(s.store.getState().marker!)).toBe("図面の線を読み込み中…");
    await flush();
    expect(s.store.getState().marker?.loading).toBe(false);
    expect(s.geometry("a", 0)).toBeInstanceOf(LineSnapper);
    s.dropDocument("a");
    expect(s.geometry("a", 0)).toBe("loading");
    await flush();
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("shows the waiting pointer's snap point as soon as the page's lines arrive", async () => {
    const { s } = session();
    s.setActiveDocument("a");
    expect(s.geometry("a", 0)).toBe("loading");
    s.showMarker({ documentId: "a", pageIndex: 0, hit: null, loading: true, probe: { x: 9, y: 1, radius: 5 } });
    await flush();
    expect(s.store.getState().marker).toMatchObject({ loading: false, hit: { x: 10, y: 0, kind: "end" } });
  });

  it("labels the marker by its snap kind and clears marker and readout when a measurement ends", () => {
    const { s } = session();
    s.setActiveDocument("a");
    s.showMarker({ documentId: "a", pageIndex: 0, hit: { x: 0, y: 0, kind: "end" }, loading: false });
    s.setReadout("3,528 mm");
    expect(markerLabel(s.store.getState().marker!)).toBe("端点");
    s.finish();
    expect(s.store.getState()).toMatchObject({ marker: null, readout: null });
  });
});
