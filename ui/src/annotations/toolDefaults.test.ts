import { PdfAnnotationBorderStyle } from "@embedpdf/models";
import { describe, expect, test } from "vitest";
import { memoryStorage } from "../testing/memoryStorage";
import { createToolDefaultsStore, pick, TOOL_DEFAULTS_KEY } from "./toolDefaults";

describe("pick", () => {
  test("keeps the remembered properties in their order, and of the extra data only three keys", () => {
    const picked = pick({
      opacity: 0.5,
      strokeColor: "#000000",
      type: 15,
      contents: "hello",
      cloudyBorderIntensity: 1.5,
      custom: { tvFont: "meiryo", tvBubble: "oval", tvArrow: 2, tvNoStroke: false, tvLink: true },
    });
    expect(picked).toEqual({ strokeColor: "#000000", opacity: 0.5, custom: { tvFont: "meiryo", tvArrow: 2, tvNoStroke: false } });
    expect(Object.keys(picked!)).toEqual(["strokeColor", "opacity", "custom"]);
  });

  test.each([[{}], [{ contents: "x", custom: { tvBubble: "oval" } }]])("%o picks nothing", (style) => {
    expect(pick(style)).toBeUndefined();
  });
});

describe("ToolDefaultsStore", () => {
  test("save merges over the stored style, extra data key by key", () => {
    const storage = memoryStorage();
    const s = createToolDefaultsStore(storage);
    s.save("line", { strokeColor: "#1565C0", custom: { tvArrow: 2 } });
    s.save("line", { strokeWidth: 5, custom: { tvFont: null } });
    s.save("line", { strokeColor: "#000000" });
    expect(JSON.parse(storage.getItem(TOOL_DEFAULTS_KEY)!)).toEqual({
      line: { strokeColor: "#000000", strokeWidth: 5, custom: { tvArrow: 2, tvFont: null } },
    });
  });

  test.each(["link", "stamp", "signature", "redact"])("%s is never stored nor restored", (tool) => {
    const storage = memoryStorage();
    const s = createToolDefaultsStore(storage);
    s.save(tool, { strokeColor: "#000000" });
    expect(storage.getItem(TOOL_DEFAULTS_KEY)).toBeNull();
    storage.setItem(TOOL_DEFAULTS_KEY, JSON.stringify({ [tool]: { strokeColor: "#000000" } }));
    const set: string[] = [];
    s.applyAll({ getTools: () => [{ id: tool, defaults: {} }], setToolDefaults: (id) => set.push(id) });
    expect(set).toEqual([]);
  });

  test("an empty pick is not saved", () => {
    const storage = memoryStorage();
    createToolDefaultsStore(storage).save("ink", { contents: "x" });
    expect(storage.getItem(TOOL_DEFAULTS_KEY)).toBeNull();
  });

  test("applyAll gives known tools their style, the extra data merged over the tool's own", () => {
    const storage = memoryStorage();
    storage.setItem(
      TOOL_DEFAULTS_KEY,
      JSON.stringify({
        square: { strokeWidth: 0, strokeStyle: PdfAnnotationBorderStyle.SOLID, custom: { tvNoStroke: true } },
        freeText: { fontSize: 18, contents: "dropped" },
        ghost: { strokeColor: "#000000" },
        ink: "nonsense",
      }),
    );
    const calls: [string, Record<string, unknown>][] = [];
    createToolDefaultsStore(storage).applyAll({
      getTools: () => [
        { id: "square", defaults: { custom: { keep: 1 } } },
        { id: "freeText", defaults: { custom: { tvFont: null } } },
        { id: "ink", defaults: {} },
      ],
      setToolDefaults: (id, patch) => calls.push([id, patch]),
    });
    expect(calls).toEqual([
      ["square", { strokeWidth: 0, strokeStyle: PdfAnnotationBorderStyle.SOLID, custom: { keep: 1, tvNoStroke: true } }],
      ["freeText", { fontSize: 18 }],
    ]);
  });

  test.each([["not json"], ["[1]"], ['"x"']])("a stored %s reads as empty", (raw) => {
    const storage = memoryStorage();
    storage.setItem(TOOL_DEFAULTS_KEY, raw);
    const s = createToolDefaultsStore(storage);
    expect(s.read("ink")).toBeUndefined();
    s.save("ink", { strokeWidth: 3 });
    expect(s.read("ink")).toEqual({ strokeWidth: 3 });
  });
});
