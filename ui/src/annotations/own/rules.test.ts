import { PdfAnnotationBorderStyle, PdfAnnotationLineEnding, PdfAnnotationSubtype } from "@embedpdf/models";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { EmptyTextCleanup, type WatchedState } from "./cleanup";
import { adoptsForeignText, needsNoStroke } from "./extra";
import { needsOwnLineDrawing, ownLineRect } from "./lines";
import { askLinkTarget, followLink, parseTargetAnswer, proposedPage, safeWebAddress, type LinkTargetLike } from "./links";
import { closesPolygon, ellipseRadius, EllipseGesture, snap45 } from "./pointer";
import { autoSize, clickBoxSize, estimatedLineWidth, textHeight } from "./text";
import { stepUnderline } from "./underline";

const LINE = PdfAnnotationSubtype.LINE;
const arrowLine = (extra: object) => ({
  type: LINE,
  linePoints: { start: { x: 0, y: 0 }, end: { x: 100, y: 0 } },
  lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.OpenArrow },
  strokeWidth: 1,
  strokeStyle: PdfAnnotationBorderStyle.SOLID,
  ...extra,
});

describe("own line drawing", () => {
  it.each([
    ["arrow size 1, solid", {}, false],
    ["arrow size 1.5", { custom: { tvArrow: 1.5 } }, true],
    ["arrow size given as text", { custom: { tvArrow: "2" } }, true],
    ["dashed arrow", { strokeStyle: PdfAnnotationBorderStyle.DASHED }, true],
    ["no endings, size 3", { custom: { tvArrow: 3 }, lineEndings: { start: PdfAnnotationLineEnding.None, end: PdfAnnotationLineEnding.None } }, false],
  ])("%s", (_name, extra, own) => expect(needsOwnLineDrawing(arrowLine(extra))).toBe(own));

  it("grows the rectangle to hold the heads", () => {
    const rect = ownLineRect(arrowLine({ custom: { tvArrow: 1.5 } }));
    // head half width 4.5 × 1.5 = 6.75, plus half the width and 1
    expect(rect.origin.x).toBeCloseTo(-1.5, 6);
    expect(rect.origin.y).toBeCloseTo(-8.25, 6);
    expect(rect.size.width).toBeCloseTo(103, 6);
    expect(rect.size.height).toBeCloseTo(16.5, 6);
  });
});

describe("pointer rules", () => {
  it.each([
    [{ x: 100, y: 8 }, { x: 100.32, y: 0 }],
    [{ x: 100, y: 30 }, { x: 100, y: 30 }],
    [{ x: 70, y: 80 }, { x: 75.16, y: 75.16 }],
    [{ x: 0.5, y: 0.2 }, { x: 0.5, y: 0.2 }],
  ])("snaps %o to %o", (to, want) => {
    const got = snap45({ x: 0, y: 0 }, to);
    expect(got.x).toBeCloseTo(want.x, 1);
    expect(got.y).toBeCloseTo(want.y, 1);
  });

  it("closes a polygon within 7 px of the first point once three distinct points are placed", () => {
    const pts = [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 100, y: 0.5 }, { x: 100, y: 100 }];
    expect(closesPolygon(pts.slice(0, 3), { x: 1, y: 1 }, 1)).toBe(false);
    expect(closesPolygon(pts, { x: 4, y: 4 }, 1)).toBe(true);
    expect(closesPolygon(pts, { x: 4, y: 4 }, 2)).toBe(false);
  });

  it("keeps the circle on the page and switches to two clicks after a click", () => {
    expect(ellipseRadius({ x: 50, y: 300 }, { x: 200, y: 300 }, 595, 842)).toBe(50);
    const g = new EllipseGesture();
    expect(g.press({ x: 100, y: 100 })).toBe("start");
    g.move({ x: 101, y: 101 });
    expect(g.release()).toBe("wait");
    expect(g.twoClick).toBe(true);
    expect(g.press({ x: 150, y: 100 })).toBe("finish");
    g.reset();
    g.press({ x: 100, y: 100 });
    g.move({ x: 140, y: 100 });
    expect(g.release()).toBe("finish");
  });
});

describe("text box sizes", () => {
  it("estimates heights and widths", () => {
    expect(textHeight(1, 12, 0.5)).toBe(17.2);
    expect(textHeight(2, 12, 0)).toBe(30.4);
    expect(estimatedLineWidth("ab", 12)).toBe(12);
    expect(estimatedLineWidth("日本ｱ", 12)).toBe(30);
    expect(clickBoxSize(12, 0.5, 595, 842)).toEqual({ width: 56, height: 17.2 });
  });

  it("stops widening 4 pt before the right edge and grows downward", () => {
    const input = { text: "x".repeat(200), fontSize: 12, border: 0, left: 400, top: 100, pageWidth: 595, pageHeight: 842, measuredWidth: 1200, visualLines: 7, base: null };
    expect(autoSize(input)).toEqual({ width: 191, height: 101.2 });
    expect(autoSize({ ...input, text: "ab", measuredWidth: 10, visualLines: 1 })).toEqual({ width: 55, height: 16.2 });
    expect(autoSize({ ...input, text: "ab", measuredWidth: 10, visualLines: 1, base: { width: 120, height: 40 } })).toEqual({ width: 120, height: 40 });
  });
});

describe("links", () => {
  it.each([
    ["https://example.com", "https://example.com/"],
    ["  HTTP://Example.com/a b", null],
    ["www.example.com", "https://www.example.com/"],
    ["WWW.Example.com/path?q=1", "https://www.example.com/path?q=1"],
    ["javascript:alert(1)", null],
    ["ftp://example.com", null],
    ["file:///etc/passwd", null],
    ["example.com", null],
  ])("safe address of %s", (text, want) => expect(safeWebAddress(text)).toBe(want));

  it.each([
    ["１２", 20, { kind: "page", pageIndex: 11 }],
    [" 3 ", 20, { kind: "page", pageIndex: 2 }],
    ["21", 20, { kind: "invalid" }],
    ["0", 20, { kind: "invalid" }],
    ["www.example.com", 20, { kind: "uri", uri: "https://www.example.com/" }],
    ["ftp://example.com", 20, { kind: "invalid" }],
    ["javascript:alert(1)", 20, { kind: "invalid" }],
  ])("target answer %s", (input, count, want) => expect(parseTargetAnswer(input, count)).toEqual(want));

  it("proposes the next page or the last", () => {
    expect(proposedPage(0, 5)).toBe(2);
    expect(proposedPage(4, 5)).toBe(5);
    expect(proposedPage(0, 1)).toBe(1);
  });
});

describe("underline step", () => {
  const seg = (x: number, y: number, w = 50, h = 12) => ({ origin: { x, y }, size: { width: w, height: h } });
  it("moves the second underline of the same words 3.5 down, the third 7", () => {
    const first = [seg(10, 100)];
    const second = stepUnderline([seg(10, 100)], first);
    expect(second[0].origin.y).toBe(103.5);
    expect(stepUnderline([seg(10, 100)], [...first, ...second])[0].origin.y).toBe(107);
  });
  it("leaves words elsewhere alone", () => {
    expect(stepUnderline([seg(100, 100)], [seg(10, 100)])[0].origin.y).toBe(100);
    expect(stepUnderline([seg(10, 130)], [seg(10, 100)])[0].origin.y).toBe(130);
  });
});

describe("empty text clean-up", () => {
  let now = 0;
  let states: Record<string, WatchedState>;
  let removed: string[];
  const state = (contents: string, extra: Partial<WatchedState> = {}): WatchedState => ({ exists: true, freeText: true, ownBubble: false, contents, selected: false, editing: false, ...extra });
  const make = () =>
    new EmptyTextCleanup({
      look: (id) => states[id] ?? { ...state(""), exists: false },
      remove: (ids) => removed.push(...ids),
      now: () => now,
    });
  beforeEach(() => {
    vi.useFakeTimers();
    now = 0;
    removed = [];
    states = {};
  });
  afterEach(() => vi.useRealTimers());
  const advance = (ms: number) => {
    now += ms;
    vi.advanceTimersByTime(ms);
  };

  it("deletes an empty box made by a click about 0.8 s later", () => {
    const c = make();
    states.a = state("");
    c.created("a");
    advance(799);
    expect(removed).toEqual([]);
    advance(1);
    expect(removed).toEqual(["a"]);
  });

  it("keeps a box while it is edited or has text, and checks 400 ms after a nudge", () => {
    const c = make();
    states.a = state("", { editing: true });
    states.b = state("hello");
    c.created("a");
    c.created("b");
    advance(800);
    expect(removed).toEqual([]);
    expect(c.isWatched("b")).toBe(false);
    states.a = state("");
    c.nudge();
    advance(400);
    expect(removed).toEqual(["a"]);
  });

  it("watches a box that lost its text after being selected", () => {
    const c = make();
    states.a = state("   ");
    c.watch("a");
    c.nudge();
    advance(400);
    expect(removed).toEqual(["a"]);
  });
});

describe("following links", () => {
  const deps = () => {
    const log: string[] = [];
    return {
      log,
      deps: {
        toast: (key: string) => void log.push(`toast:${key}`),
        confirm: async (url: string) => (log.push(`confirm:${url}`), !url.includes("cancel")),
        openWebLink: async (url: string) => void log.push(`open:${url}`),
        goToPage: (i: number) => void log.push(`page:${i}`),
      },
    };
  };
  it.each([
    ["no target", undefined, ["toast:updates.emptyLink"]],
    ["a safe address", { type: "action", action: { type: 3, uri: "https://example.com" } }, ["confirm:https://example.com/", "open:https://example.com/"]],
    ["a cancelled address", { type: "action", action: { type: 3, uri: "https://example.com/cancel" } }, ["confirm:https://example.com/cancel"]],
    ["a script", { type: "action", action: { type: 3, uri: "javascript:alert(1)" } }, ["toast:updates.unsafeLink"]],
    ["a page", { type: "destination", destination: { pageIndex: 4 } }, ["page:4"]],
    ["a go-to action", { type: "action", action: { type: 1, destination: { pageIndex: 2 } } }, ["page:2"]],
    ["a launch", { type: "action", action: { type: 4 } }, ["toast:updates.unsupportedLink"]],
  ] as const)("%s", async (_name, target, want) => {
    const d = deps();
    await followLink(target as LinkTargetLike | undefined, d.deps);
    expect(d.log).toEqual(want);
  });

  it("asks again after an invalid answer and stops on cancel", async () => {
    const answers = ["ftp://x", "１２", null];
    const asked: string[] = [];
    const toasts: string[] = [];
    const ask = async (initial: string) => (asked.push(initial), answers.shift() ?? null);
    expect(await askLinkTarget("2", 20, { ask, toast: (k) => void toasts.push(k) })).toEqual({ kind: "page", pageIndex: 11 });
    expect(asked).toEqual(["2", "ftp://x"]);
    expect(toasts).toEqual(["updates.targetInvalid"]);
    expect(await askLinkTarget("2", 20, { ask, toast: () => undefined })).toBeNull();
  });
});

describe("extra data kept by the view", () => {
  const rect = (w: number, h: number) => ({ origin: { x: 0, y: 0 }, size: { width: w, height: h } });
  it.each([
    ["a move", { rect: rect(10, 10), author: "a", modified: new Date() }, false],
    ["a new size", { rect: rect(20, 10) }, true],
    ["new contents", { contents: "x" }, true],
    ["a font size", { fontSize: 14, rect: rect(10, 10) }, true],
  ])("foreign text is adopted after %s: %s", (_name, patch, adopted) => expect(adoptsForeignText({ rect: rect(10, 10) }, patch as never)).toBe(adopted));

  it("takes the stroke off borderless shapes", () => {
    expect(needsNoStroke({ custom: { tvNoStroke: true }, strokeWidth: 2 })).toBe(true);
    expect(needsNoStroke({ custom: { tvNoStroke: true }, strokeWidth: 0 })).toBe(false);
    expect(needsNoStroke({ custom: { tvNoStroke: false }, strokeWidth: 2 })).toBe(false);
  });
});
