// LineSnapper beside flatbush (a packed R-tree over the segments' boxes) on a generated A1 drawing of
// 150,000 segments: building the index, and 10,000 queries of radius 10 pt near the lines, each
// answering the segments within the radius (flatbush: box search, then the exact segment distance).
// Run: cd ui && npx vitest bench --run   (or e2e/bench.sh)
import { bench, describe } from "vitest";
import { LineSnapper } from "../src/measure/snapper";
import { drawing, flatbushIndex, flatbushNear, queriesNear } from "./drawing";

const SEGMENTS = 150_000;
const QUERIES = 10_000;
const RADIUS = 10;

const segments = drawing(SEGMENTS);
const points = queriesNear(segments, QUERIES);
const snapper = new LineSnapper(segments);
const tree = flatbushIndex(segments);
let sink = 0;

describe(`build the index over ${SEGMENTS.toLocaleString("en")} segments`, () => {
  bench("LineSnapper", () => {
    sink += new LineSnapper(segments).size;
  });
  bench("flatbush", () => {
    sink += flatbushIndex(segments).numItems;
  });
});

describe(`${QUERIES.toLocaleString("en")} queries within ${RADIUS} pt`, () => {
  bench("LineSnapper near", () => {
    for (const p of points) sink += snapper.near(p, RADIUS).length;
  });
  bench("flatbush search + distance", () => {
    for (const p of points) sink += flatbushNear(tree, segments, p, RADIUS).length;
  });
});

describe(`${QUERIES.toLocaleString("en")} snaps (ends, crossings, midpoints, on the line)`, () => {
  bench("LineSnapper snap", () => {
    for (const p of points) sink += snapper.snap(p, RADIUS) ? 1 : 0;
  });
});

// keeps the results alive so no engine drops the work
export const results = () => sink;
