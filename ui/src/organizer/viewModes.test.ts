import { expect, test } from "vitest";
import { switchMode, type ViewMode } from "./viewModes";

function memory() {
  const seen: ViewMode[] = [];
  return { seen, set: (_id: string, mode: ViewMode) => void seen.push(mode) };
}

test.each([
  ["nothing pending", false, true, "view", ["view"]],
  ["changes that apply", true, true, "view", ["view"]],
  ["changes that fail to apply: it stays in pages", true, false, "pages", ["view", "pages"]],
])("leaving pages with %s", async (_name, has, applies, result, recorded) => {
  const m = memory();
  const outcome = await switchMode("d", "pages", "view", { has: () => has, flush: async () => applies }, m);
  expect(outcome).toBe(result);
  expect(m.seen).toEqual(recorded);
});

test("entering pages never flushes", async () => {
  const m = memory();
  expect(await switchMode("d", "view", "pages", { has: () => true, flush: async () => false }, m)).toBe("pages");
});
