import { describe, expect, test } from "vitest";
import { earlyPageBox } from "./earlyPage";

describe("where the early page 1 sits in the viewer's layout", () => {
  test.each([
    {
      name: "a narrow page 1 centred in a column as wide as the widest page, gaps between the pages",
      picture: { scale: 0.5, pageWidth: 200, pageHeight: 100, maxWidth: 600, totalHeight: 1000, pageCount: 3 },
      box: { columnWidth: 300, columnHeight: 500 + 2 * 12, left: 100, width: 100, height: 50 },
    },
    {
      name: "one page: no gap, the page fills the column",
      picture: { scale: 2, pageWidth: 100, pageHeight: 150, maxWidth: 100, totalHeight: 150, pageCount: 1 },
      box: { columnWidth: 200, columnHeight: 300, left: 0, width: 200, height: 300 },
    },
  ])("$name", ({ picture, box }) => {
    expect(earlyPageBox(picture, 12)).toEqual(box);
  });
});
