// The screen geometry against the table of cases the back end's appearance tests read too.
import { describe, expect, it } from "vitest";
import shared from "../../../../test-data/shape-geometry.json";
import type { BubbleShape } from "../extraData";
import { bubbleTextArea } from "./bubble";
import {
  arcSteps,
  circlePath,
  cloudBody,
  cloudOutline,
  lineEndingPath,
  MAX_CLOUD_BUMPS,
  ovalBody,
  polylinePath,
  roundRectBody,
  svgPath,
  thoughtDots,
  type LineEndingName,
  type Path,
} from "./geometry";

type Json = Record<string, unknown>;
interface Case {
  name: string;
  fn: string;
  args: Json;
  expect: Json;
}

const table = shared as unknown as { cases: Case[] };
const TOLERANCE = 0.0015;
// Measurement decorations are drawn on screen by the measure tools, not here.
const MEASURE_ONLY = new Set(["arrowhead", "tick", "angleArc", "labelBox"]);

function sameSegment(got: unknown[], want: unknown[]): boolean {
  if (got.length !== want.length || got[0] !== want[0]) return false;
  return got.slice(1).every((v, i) => Math.abs((v as number) - (want[i + 1] as number)) <= TOLERANCE);
}

function checkPath(path: Path, e: Json) {
  const text = JSON.stringify(path);
  if (e.path) {
    const want = e.path as unknown[][];
    expect(path.length, text).toBe(want.length);
    want.forEach((w, i) => expect(sameSegment(path[i], w), text).toBe(true));
  }
  if (e.contains) {
    const run = e.contains as unknown[][];
    const found = path.some((_, at) => run.every((w, i) => at + i < path.length && sameSegment(path[at + i], w)));
    expect(found, text).toBe(true);
  }
  if (e.segmentCount !== undefined) expect(path.length, text).toBe(e.segmentCount);
  if (e.first) expect(sameSegment(path[0], e.first as unknown[]), text).toBe(true);
  if (e.last) expect(sameSegment(path[path.length - 1], e.last as unknown[]), text).toBe(true);
}

const near = (got: number, want: unknown) => expect(Math.abs(got - (want as number))).toBeLessThanOrEqual(TOLERANCE);

describe("shared shape geometry table", () => {
  const cases = table.cases.filter((c) => !MEASURE_ONLY.has(c.fn));
  it("holds the cases", () => expect(cases.length).toBeGreaterThan(30));

  it.each(cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const a = c.args as Record<string, number>;
    const e = c.expect;
    switch (c.fn) {
      case "circle":
        return checkPath(circlePath(a.cx, a.cy, a.r), e);
      case "arcSteps": {
        const s = arcSteps(a.sweep);
        expect(s.n).toBe(e.n);
        if (e.k !== undefined) expect(Math.abs(s.k - (e.k as number))).toBeLessThan(0.0001);
        return;
      }
      case "cloudOutline": {
        const cloud = cloudOutline(a.x, a.y, a.w, a.h);
        expect(cloud.angles.length).toBe(e.bumps);
        for (const key of ["g", "rx", "ry", "cx", "cy"] as const) if (e[key] !== undefined) near(cloud[key], e[key]);
        if (e.firstAngle !== undefined) near(cloud.angles[0], e.firstAngle);
        for (let i = 1; i < cloud.angles.length; i++) expect(cloud.angles[i]).toBeGreaterThan(cloud.angles[i - 1]);
        return;
      }
      case "thoughtDots": {
        const dots = thoughtDots(cloudOutline(a.x, a.y, a.w, a.h), a.x, a.y, a.w, a.h, { x: a.tx, y: a.ty });
        const want = e.dots as number[][];
        expect(dots.length).toBe(want.length);
        dots.forEach((d, i) => [d.x, d.y, d.r].forEach((v, j) => near(v, want[i][j])));
        return;
      }
      case "roundRect":
        return checkPath(roundRectBody(a.x, a.y, a.w, a.h, a.r, { x: a.tx, y: a.ty }), e);
      case "oval": {
        const path = ovalBody(a.x, a.y, a.w, a.h, { x: a.tx, y: a.ty });
        checkPath(path, e);
        if (e.endOfCurve4) {
          const seg = path[4];
          const want = e.endOfCurve4 as number[];
          near(seg[5] as number, want[0]);
          near(seg[6] as number, want[1]);
        }
        return;
      }
      case "lineEnding": {
        const glyph = lineEndingPath(c.args.ending as LineEndingName, a.lw, a.angle, { x: a.x, y: a.y }, a.scale);
        if (e.none) return expect(glyph).toBeNull();
        expect(glyph?.filled).toBe(e.filled);
        return checkPath(glyph!.path, e);
      }
      case "polyline": {
        const pts = (c.args.points as number[][]).map(([x, y]) => ({ x, y }));
        return checkPath(polylinePath(pts, c.args.close as boolean), e);
      }
      case "textArea": {
        const area = bubbleTextArea(c.args.shape as BubbleShape, { x: a.x, y: a.y, width: a.w, height: a.h }, a.lw);
        [area.x, area.y, area.width, area.height].forEach((v, i) => near(v, (e.area as number[])[i]));
        return;
      }
      default:
        throw new Error(`unknown function ${c.fn}`);
    }
  });
});

describe("screen geometry", () => {
  it("writes SVG path text with two decimals relative to the origin", () => {
    expect(svgPath([["M", 10.123, 20.5], ["L", 30.006, 40], ["C", 1, 2, 3, 4, 5, 6], ["Z"]], { x: 10, y: 20 })).toBe("M 0.12 0.5 L 20.01 20 C -9 -18 -7 -16 -5 -14 Z");
  });

  it("cloud bumps end on the ellipse and stay capped for a huge rectangle", () => {
    const cloud = cloudOutline(0, 0, 100, 60);
    const body = cloudBody(cloud);
    expect(body.length).toBe(cloud.angles.length + 2);
    for (const seg of body.slice(1, -1)) {
      const q = ((seg[5] as number) - 50) ** 2 / cloud.rx ** 2 + ((seg[6] as number) - 30) ** 2 / cloud.ry ** 2;
      expect(q).toBeCloseTo(1, 9);
    }
    expect(cloudOutline(0, 0, 1e12, 1e12).angles.length).toBe(MAX_CLOUD_BUMPS);
    expect(cloudOutline(0, 0, NaN, NaN).angles.length).toBe(8);
  });
});
