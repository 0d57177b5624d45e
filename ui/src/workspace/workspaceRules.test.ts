import { describe, expect, test } from "vitest";
import { nextView, windowTitle } from "./workspaceRules";

describe("workspace rules", () => {
  test.each([
    [undefined, "Tavlendo"],
    [{ name: "a.pdf", dirty: false }, "a.pdf - Tavlendo"],
    [{ name: "見積書.pdf", dirty: true }, "● 見積書.pdf - Tavlendo"],
  ])("title of %o is %s", (record, title) => {
    expect(windowTitle(record)).toBe(title);
  });

  test("Ctrl+Tab runs the desk, home, then the documents, and wraps around both ways", () => {
    const ids = ["a", "b"];
    expect(nextView({ kind: "desk" }, ids, 1)).toEqual({ kind: "home" });
    expect(nextView({ kind: "home" }, ids, 1)).toEqual({ kind: "doc", id: "a" });
    expect(nextView({ kind: "doc", id: "b" }, ids, 1)).toEqual({ kind: "desk" });
    expect(nextView({ kind: "desk" }, ids, -1)).toEqual({ kind: "doc", id: "b" });
    expect(nextView({ kind: "doc", id: "a" }, ids, -1)).toEqual({ kind: "home" });
    expect(nextView({ kind: "home" }, [], 1)).toEqual({ kind: "desk" });
  });
});
