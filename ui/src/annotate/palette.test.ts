import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { memoryStorage } from "../testing/memoryStorage";
import { activeEntry, findEntry, paletteRows, pickPatch, readGroupChoices, recordGroupChoice, shownGroupEntry, TOOL_GROUPS_KEY } from "./palette";

describe("the active entry", () => {
  const defaults: Record<string, Record<string, unknown>> = {};
  const of = (id: string) => defaults[id];

  test.each([
    [{ cloudyBorderIntensity: 1.5 }, "cloud"],
    [{ cloudyBorderIntensity: 0 }, "square"],
    // A missing number counts as 0.
    [{}, "square"],
    // No preset matches: the first entry of the tool.
    [{ cloudyBorderIntensity: 2 }, "square"],
  ])("square tool with %o shows %s", (squareDefaults, id) => {
    defaults.square = squareDefaults;
    expect(activeEntry("square", of)?.id).toBe(id);
  });

  test.each(["roundRect", "rect", "oval", "cloud"])("the bubble tool with the shape %s shows its entry", (shape) => {
    defaults.bubble = { custom: { tvFont: null, tvBubble: shape } };
    expect(activeEntry("bubble", of)?.id).toBe(`bubble:${shape}`);
  });

  test("no active tool shows the select entry; a tool of its own shows itself", () => {
    expect(activeEntry(null, of)?.id).toBeNull();
    expect(activeEntry("ink", of)?.id).toBe("ink");
    expect(activeEntry("stampless", of)).toBeUndefined();
  });

  test("a preset of extra data compares key by key, a missing key counting as null", () => {
    const entries = [
      { id: "bubble:rect", row: 4, label: "", icon: findEntry("ink")!.icon, role: "bubble" as const, engineTool: "bubble", preset: { custom: { tvBubble: "rect" } } },
      { id: "bubble:oval", row: 4, label: "", icon: findEntry("ink")!.icon, role: "bubble" as const, engineTool: "bubble", preset: { custom: { tvBubble: "oval" } } },
    ];
    expect(activeEntry("bubble", () => ({ custom: { tvBubble: "oval", tvFont: null } }), entries)?.id).toBe("bubble:oval");
    expect(pickPatch(entries[0], { custom: { tvBubble: "oval", tvFont: "meiryo" } })).toEqual({ custom: { tvBubble: "rect", tvFont: "meiryo" } });
  });
});

describe("picking an entry", () => {
  test("cloud sets its preset and its solid stroke; square sets only its preset", () => {
    expect(pickPatch(findEntry("cloud")!, { strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [4, 2] })).toEqual({
      cloudyBorderIntensity: 1.5,
      strokeStyle: PdfAnnotationBorderStyle.SOLID,
      strokeDashArray: [],
    });
    expect(pickPatch(findEntry("square")!, { cloudyBorderIntensity: 1.5 })).toEqual({ cloudyBorderIntensity: 0 });
    expect(pickPatch(findEntry("ink")!, {})).toBeUndefined();
  });
});

test("rows keep table order and gather the variants of a group", () => {
  const rows = paletteRows();
  expect(rows.map((r) => r.map((item) => (item.kind === "tool" ? item.entry.id : `[${item.group.id}]`)))).toEqual([
    [null],
    ["highlight", "underline", "strikeout"],
    ["ink", "inkHighlighter"],
    ["freeText", "[bubble]", "[note]", "link"],
    ["[shape]", "[line]"],
    ["[measure]"],
  ]);
  const measure = rows[5][0];
  expect(measure.kind === "group" && measure.entries.map((e) => e.id)).toEqual(["measureDistance", "measurePerimeter", "measureArea", "measureAngle", "measureCalibrate"]);
  const shape = rows[4][0];
  expect(shape.kind === "group" && shape.entries.map((e) => e.id)).toEqual(["square", "circle", "polygon", "cloud"]);
  const bubble = rows[3][1];
  expect(bubble.kind === "group" && bubble.entries.map((e) => e.id)).toEqual(["bubble:roundRect", "bubble:rect", "bubble:oval", "bubble:cloud"]);
  const note = rows[3][2];
  expect(note.kind === "group" && note.entries.map((e) => e.id)).toEqual(["tag", "textComment"]);
});

describe("group memory", () => {
  test("a group remembers its last tool across reloads", () => {
    const storage = memoryStorage();
    recordGroupChoice("shape", "polygon", storage);
    recordGroupChoice("line", "lineArrow", storage);
    expect(readGroupChoices(storage)).toEqual({ shape: "polygon", line: "lineArrow" });
    storage.setItem(TOOL_GROUPS_KEY, '{"shape": 3, "line": "polyline"}');
    expect(readGroupChoices(storage)).toEqual({ line: "polyline" });
    storage.setItem(TOOL_GROUPS_KEY, "[");
    expect(readGroupChoices(storage)).toEqual({});
  });

  test("the group button shows the active tool, else the remembered one, else the first", () => {
    const group = paletteRows()[4][0];
    if (group.kind !== "group") throw new Error("shape group expected");
    expect(shownGroupEntry(group.entries, findEntry("circle"), "polygon").id).toBe("circle");
    expect(shownGroupEntry(group.entries, findEntry("ink"), "polygon").id).toBe("polygon");
    expect(shownGroupEntry(group.entries, undefined, "gone").id).toBe("square");
  });
});
