import { afterEach, describe, expect, test } from "vitest";
import { droppedPaths, endDrag, PATHS_TYPE, SCAN_TYPE, startDrag } from "./dragToken";

function transfer() {
  const data = new Map<string, string>();
  return {
    effectAllowed: "none" as DataTransfer["effectAllowed"],
    setData: (type: string, value: string) => void data.set(type, value),
    getData: (type: string) => data.get(type) ?? "",
    get types() {
      return [...data.keys()];
    },
  };
}

afterEach(() => endDrag());

describe("drags inside the window", () => {
  test("a drop of an own drag gives its paths", () => {
    const dt = transfer();
    startDrag(dt, PATHS_TYPE, ["/a.pdf", "/b.pdf"]);
    expect(dt.effectAllowed).toBe("move");
    expect(droppedPaths(dt, PATHS_TYPE)).toEqual(["/a.pdf", "/b.pdf"]);
    expect(droppedPaths(dt, SCAN_TYPE)).toBeNull();
  });

  test("a drop whose drag did not start here, or whose list differs, gives nothing", () => {
    const crafted = transfer();
    crafted.setData(PATHS_TYPE, JSON.stringify(["/home/u/.ssh"]));
    expect(droppedPaths(crafted, PATHS_TYPE)).toBeNull();
    const own = transfer();
    startDrag(own, PATHS_TYPE, ["/a.pdf"]);
    expect(droppedPaths(crafted, PATHS_TYPE)).toBeNull();
    endDrag();
    expect(droppedPaths(own, PATHS_TYPE)).toBeNull();
  });
});
