import { describe, expect, test } from "vitest";
import { breadcrumbs, joinPath, lastComponent, parentFolder } from "./paths";

describe("desk paths", () => {
  test.each([
    ["/", "/", ["/"]],
    ["/home", "/", ["/", "/home"]],
    ["/a/b/", "/a", ["/", "/a", "/a/b"]],
    ["/a//b//", "/a", ["/", "/a", "/a//b"]],
    ["/data/a\\b", "/data", ["/", "/data", "/data/a\\b"]],
    ["/data/a\\b/c", "/data/a\\b", ["/", "/data", "/data/a\\b", "/data/a\\b/c"]],
    ["relative", "relative", ["relative"]],
  ])("%s: parent %s, crumbs %o", (path, parent, crumbs) => {
    expect(parentFolder(path)).toBe(parent);
    expect(breadcrumbs(path).map((c) => c.path)).toEqual(crumbs);
  });

  test("crumbs are labelled by their last component, the root as /", () => {
    expect(breadcrumbs("/home/ユーザー/a\\b").map((c) => c.label)).toEqual(["/", "home", "ユーザー", "a\\b"]);
    expect(lastComponent("/")).toBe("/");
    expect(lastComponent("/scans/")).toBe("scans");
  });

  test("at most 128 levels are shown, the deepest kept", () => {
    const deep = "/" + Array.from({ length: 200 }, (_, i) => `d${i}`).join("/");
    const crumbs = breadcrumbs(deep);
    expect(crumbs).toHaveLength(128);
    expect(crumbs[crumbs.length - 1].path).toBe(deep);
  });

  test.each([
    ["/docs", "m.pdf", "/docs/m.pdf"],
    ["/docs/", "m.pdf", "/docs/m.pdf"],
    ["/", "m.pdf", "/m.pdf"],
    ["/data/a\\b", "m.pdf", "/data/a\\b/m.pdf"],
  ])("the merge target in %s joins with /", (folder, name, target) => {
    expect(joinPath(folder, name)).toBe(target);
  });
});
