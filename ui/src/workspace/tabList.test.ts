import { describe, expect, test } from "vitest";
import { filterDocuments, scrollStep, showsListButton } from "./tabList";

describe("the tab strip's overflow", () => {
  test.each([
    [120, 160],
    [240, 160],
    [600, 400],
  ])("a strip %d px wide scrolls by %d px", (width, step) => {
    expect(scrollStep(width)).toBe(step);
  });

  test.each([
    [4, false, false],
    [5, false, true],
    [1, true, true],
  ])("%d documents, overflowing %s: list button %s", (count, overflowing, shown) => {
    expect(showsListButton(count, overflowing)).toBe(shown);
  });

  const docs = [
    { name: "Report.pdf", path: "/home/a/Report.pdf" },
    { name: "見積書.pdf", path: null },
    { name: "plan.pdf", path: "/home/B/Minutes/plan.pdf" },
  ];

  test.each([
    ["", ["Report.pdf", "見積書.pdf", "plan.pdf"]],
    ["REPORT", ["Report.pdf"]],
    ["minutes", ["plan.pdf"]],
    ["見積", ["見積書.pdf"]],
    ["  plan ", ["plan.pdf"]],
    ["zzz", []],
  ])("the filter %j keeps %j", (query, names) => {
    expect(filterDocuments(docs, query).map((d) => d.name)).toEqual(names);
  });
});
