import { expect, test } from "vitest";
import { placePopover } from "./popover";

const view = { width: 800, height: 600 };
const size = { width: 200, height: 150 };

test.each([
  ["below, start-aligned", { left: 100, top: 50, width: 40, height: 30 }, "start", { left: 100, top: 84 }],
  ["below, end-aligned", { left: 300, top: 50, width: 40, height: 30 }, "end", { left: 140, top: 84 }],
  ["kept 6 px inside on the right", { left: 700, top: 50, width: 40, height: 30 }, "start", { left: 594, top: 84 }],
  ["kept 6 px inside on the left", { left: 2, top: 50, width: 40, height: 30 }, "end", { left: 6, top: 84 }],
  ["above when the bottom is too near", { left: 100, top: 500, width: 40, height: 30 }, "start", { left: 100, top: 346 }],
  ["pinned above the bottom when it fits neither way", { left: 100, top: 120, width: 40, height: 440 }, "start", { left: 100, top: 444 }],
] as const)("%s", (_, anchor, align, place) => {
  expect(placePopover(anchor, size, view, align)).toEqual(place);
});
