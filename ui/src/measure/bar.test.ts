import { describe, expect, it } from "vitest";
import { AutoOpen, recordedScales, scaleSetMessage } from "./bar";
import { ratioScale } from "./values";

const measured = (pageIndex: number, n: number | null, commitState = "synced") => ({
  commitState,
  object: { pageIndex, custom: n === null ? {} : { tvMeasure: { kind: "distance", mmPerPt: ratioScale(n).mmPerPt, scale: `1:${n}` } } },
});

describe("measure bar", () => {
  it("takes each page's scale from its first live measurement", () => {
    const scales = recordedScales([measured(0, 50, "deleted"), measured(0, 100), measured(0, 200), measured(1, null), measured(2, 20)]);
    expect([...scales.entries()]).toEqual([
      [0, ratioScale(100)],
      [2, ratioScale(20)],
    ]);
  });

  it("opens the scale dialog by itself once per page without a scale, never while calibrating", () => {
    const auto = new AutoOpen();
    const steps: [number, boolean, boolean, boolean][] = [
      // page, has scale, calibrating → opens
      [0, false, true, false],
      [0, true, false, false],
      [0, false, false, true],
      [0, false, false, false],
      [1, false, false, true],
      [0, false, false, false],
    ];
    for (const [page, hasScale, calibrating, opens] of steps) expect(auto.shouldOpen(page, hasScale, calibrating)).toBe(opens);
  });

  it("names the page or all pages after setting a scale", () => {
    const t = (key: string, v?: Record<string, string | number>) => `${key}${v ? JSON.stringify(v) : ""}`;
    expect(scaleSetMessage(t, ratioScale(100), [2])).toBe('company038.scaleSet{"scale":"1:100","target":"company038.pageNumber{\\"page\\":3}"}');
    expect(scaleSetMessage(t, ratioScale(50), [0, 1])).toBe('company038.scaleSet{"scale":"1:50","target":"company038.allPages"}');
  });
});
