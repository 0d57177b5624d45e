import { expect, test } from "vitest";
import { createToolRequestStore } from "./toolRequest";

test("a tool request is taken once, and only by its document", () => {
  const s = createToolRequestStore();
  s.requestTool("a", "ink");
  expect(s.takeToolRequest("b")).toBeNull();
  expect(s.takeToolRequest("a")).toBe("ink");
  expect(s.takeToolRequest("a")).toBeNull();
  s.requestTool("a", "ink");
  expect(s.store.getState().req?.n).toBe(2);
});
