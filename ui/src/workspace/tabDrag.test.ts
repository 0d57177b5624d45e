import { expect, test } from "vitest";
import { dragStarted, dropIndex, isDetaching } from "./tabDrag";

test.each([
  { dx: 5, dy: 0, started: false },
  { dx: 3, dy: 4, started: false },
  { dx: 6, dy: 0, started: true },
  { dx: 0, dy: -7, started: true },
])("moved $dx, $dy: drag started $started", ({ dx, dy, started }) => {
  expect(dragStarted(dx, dy)).toBe(started);
});

const viewport = { width: 1000, height: 700 };
test.each([
  { x: 500, y: 40 + 70, detaching: false },
  { x: 500, y: 40 + 71, detaching: true },
  { x: 500, y: 40 + 80, detaching: true },
  { x: -1, y: 20, detaching: true },
  { x: 500, y: 700, detaching: true },
  { x: 999, y: 30, detaching: false },
])("pointer at $x, $y under a strip ending at 40: detaching $detaching", ({ x, y, detaching }) => {
  expect(isDetaching({ x, y }, 40, viewport)).toBe(detaching);
});

// Three tabs of 100 px: centres 50, 150, 250.
test.each([
  { pointer: 10, from: 2, index: 0 },
  { pointer: 120, from: 2, index: 1 },
  { pointer: 400, from: 0, index: 2 },
  { pointer: 200, from: 0, index: 1 },
  { pointer: 60, from: 0, index: 0 },
])("dropped at $pointer from $from: index $index", ({ pointer, from, index }) => {
  expect(dropIndex([50, 150, 250], pointer, from)).toBe(index);
});
