import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { memoryStorage } from "../testing/memoryStorage";
import { activeEntry, findEntry, paletteRows, pickPatch, readGroupChoices, recordGroupChoice, shownGroupEntry, TOOL_GROUPS_KEY } from "../annotations/palette";
import { PALETTE, PALETTE_GROUPS } from "./palette";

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
    expect(activeEntry("square", of, PALETTE)?.id).toBe(id);
  });

  test.each(["roundRect", "rect", "oval", "cloud"])("the bubble tool with the shape %s shows its entry", (shape) => {
    defaults.bubble = { custom: { tvFont: null, tvBubble: shape } };
    expect(activeEntry("bubble", of, PALETTE)?.id).toBe(`bubble:${shape}`);
  });

  test("no active tool shows the select entry; a tool of its own shows itself", () => {
    expect(activeEntry(null, of, PALETTE)?.id).toBeNull();
    expect(activeEntry("ink", of, PALETTE)?.id).toBe("ink");
    expect(activeEntry("stampless", of, PALETTE)).toBeUndefined();
  });

  test.each([null, "ink"])("while redacting nothing shows as pressed (active tool %s)", (toolId) => {
    expect(activeEntry(toolId, of, PALETTE, true)).toBeUndefined();
  });

  test("a preset of extra data compares key by key, a missing key counting as null", () => {
    const entries = [
      { id: "bubble:rect", row: 4, label: "", icon: findEntry("ink", PALETTE)!.icon, role: "bubble" as const, engineTool: "bubble", preset: { custom: { tvBubble: "rect" } } },
      { id: "bubble:oval", row: 4, label: "", icon: findEntry("ink", PALETTE)!.icon, role: "bubble" as const, engineTool: "bubble", preset: { custom: { tvBubble: "oval" } } },
    ];
    expect(activeEntry("bubble", () => ({ custom: { tvBubble: "oval", tvFont: null } }), entries)?.id).toBe("bubble:oval");
    expect(pickPatch(entries[0], { custom: { tvBubble: "oval", tvFont: "meiryo" } })).toEqual({ custom: { tvBubble: "rect", tvFont: "meiryo" } });
  });
});

describe("picking an entry", () => {
  test("cloud sets its preset and its solid stroke; square sets only its preset", () => {
    expect(pickPatch(findEntry("cloud", PALETTE)!, { strokeStyle: PdfAnnotationBorderStyle.DASHED, strokeDashArray: [4, 2] })).toEqual({
      cloudyBorderIntensity: 1.5,
      strokeStyle: PdfAnnotationBorderStyle.SOLID,
      strokeDashArray: [],
    });
    expect(pickPatch(findEntry("square", PALETTE)!, { cloudyBorderIntensity: 1.5 })).toEqual({ cloudyBorderIntensity: 0 });
    expect(pickPatch(findEntry("ink", PALETTE)!, {})).toBeUndefined();
  });
});

test("rows keep table order and gather the variants of a group", () => {
  const rows = paletteRows(PALETTE, PALETTE_GROUPS);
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
    const group = paletteRows(PALETTE, PALETTE_GROUPS)[4][0];
    if (group.kind !== "group") throw new Error("shape group expected");
    expect(shownGroupEntry(group.entries, findEntry("circle", PALETTE), "polygon").id).toBe("circle");
    expect(shownGroupEntry(group.entries, findEntry("ink", PALETTE), "polygon").id).toBe("polygon");
    expect(shownGroupEntry(group.entries, undefined, "gone").id).toBe("square");
  });
});
