import { describe, expect, it } from "vitest";
import { bubbleAnchor, bubbleFromHandles, bubbleGeometry, bubbleHandles, clickBody, cornerRadius, defaultTip, dragBody, growBody, movedBubble, readBubble } from "./bubble";
import { cloudOutline } from "./geometry";

describe("bubbles", () => {
  it("uses the corner radius and bump size of the examples", () => {
    expect(cornerRadius("roundRect", 40, 20)).toBe(4);
    expect(cornerRadius("rect", 40, 20)).toBe(0);
    expect(cloudOutline(0, 0, 140, 56).s).toBeCloseTo(17.92, 10);
  });

  it.each([
    ["room below", { x: 100, y: 100, width: 140, height: 56 }, 842, { x: 114.56, y: 189.6 }],
    ["near the page bottom: above", { x: 100, y: 760, width: 140, height: 56 }, 842, { x: 114.56, y: 726.4 }],
    ["tip kept 2 from the left edge", { x: 0, y: 0, width: 30, height: 20 }, 842, { x: 2, y: 38 }],
  ])("puts the default tip with %s", (_name, body, pageHeight, tip) => {
    const got = defaultTip(body, 595, pageHeight);
    expect(got.x).toBeCloseTo(tip.x, 6);
    expect(got.y).toBeCloseTo(tip.y, 6);
  });

  it("anchors on the side nearest the tip", () => {
    const body = { x: 0, y: 0, width: 100, height: 50 };
    expect(bubbleAnchor(body, { x: 50, y: 90 })).toEqual({ x: 50, y: 50 });
    expect(bubbleAnchor(body, { x: -40, y: 30 })).toEqual({ x: 0, y: 25 });
    expect(bubbleAnchor(body, { x: 50, y: -30 })).toEqual({ x: 50, y: 0 });
  });

  it("stores rectangle, differences and callout line that read back to the same body and tip", () => {
    const body = { x: 100, y: 100, width: 140, height: 56 };
    const tip = { x: 110, y: 200 };
    for (const shape of ["roundRect", "rect", "oval", "cloud"] as const) {
      const g = bubbleGeometry(shape, body, tip, 1);
      // the tip plus half the stroke and 1 (a cloud's last thought dot may reach a little further)
      if (shape === "cloud") expect(g.rect.origin.y + g.rect.size.height).toBeGreaterThan(201.5);
      else expect(g.rect.origin.y + g.rect.size.height).toBeCloseTo(201.5, 6);
      const back = readBubble(g);
      expect(back.body.x).toBeCloseTo(body.x, 9);
      expect(back.body.y).toBeCloseTo(body.y, 9);
      expect(back.body.width).toBeCloseTo(body.width, 9);
      expect(back.body.height).toBeCloseTo(body.height, 9);
      expect(back.tip).toEqual(tip);
      expect(g.calloutLine).toEqual([tip, g.anchor, g.anchor]);
    }
  });

  it("draws no tail for a tip inside and reads a bubble without fields", () => {
    const g = bubbleGeometry("rect", { x: 0, y: 0, width: 100, height: 50 }, { x: 50, y: 25 }, 1);
    expect(g.path.filter((s) => s[0] === "L").length).toBe(4);
    const back = readBubble({ rect: { origin: { x: 10, y: 10 }, size: { width: 0, height: 40 } } });
    expect(back.body).toEqual({ x: 10, y: 10, width: 1, height: 40 });
    expect(back.tip).toEqual({ x: 10, y: 70 });
  });

  it("keeps dragged and clicked bodies at least 30 x 20 and on the page", () => {
    expect(dragBody({ x: 10, y: 10 }, { x: 15, y: 12 }, 595, 842)).toEqual({ x: 10, y: 10, width: 30, height: 20 });
    expect(dragBody({ x: 100, y: 100 }, { x: 40, y: 30 }, 595, 842)).toEqual({ x: 40, y: 30, width: 60, height: 70 });
    expect(clickBody({ x: 580, y: 830 }, 595, 842)).toEqual({ x: 455, y: 786, width: 140, height: 56 });
  });

  it("grows the body until the text fits", () => {
    const body = { x: 0, y: 0, width: 140, height: 56 };
    const grown = growBody("oval", body, 1, 100);
    expect(grown.height).toBeGreaterThan(56);
    expect(growBody("rect", body, 1, 20)).toBe(body);
  });
});

describe("bubble editing", () => {
  const stored = () => bubbleGeometry("roundRect", { x: 100, y: 100, width: 140, height: 56 }, { x: 110, y: 200 }, 1);

  it("moves rectangle and callout line together", () => {
    const moved = movedBubble(stored(), 10, -5);
    expect(readBubble({ ...stored(), ...moved }).tip).toEqual({ x: 120, y: 195 });
    expect(moved.rect.size).toEqual(stored().rect.size);
  });

  it("rebuilds from the three handles with the body at least 30 x 20", () => {
    const handles = bubbleHandles(stored());
    expect(handles).toEqual([{ x: 110, y: 200 }, { x: 100, y: 100 }, { x: 240, y: 156 }]);
    const small = bubbleFromHandles("rect", [{ x: 300, y: 300 }, { x: 100, y: 100 }, { x: 110, y: 105 }], 1);
    const back = readBubble(small);
    expect(back.body.width).toBeCloseTo(30, 9);
    expect(back.body.height).toBeCloseTo(20, 9);
    expect(back.tip).toEqual({ x: 300, y: 300 });
  });
});
