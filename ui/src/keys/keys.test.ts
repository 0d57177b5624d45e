import { afterEach, describe, expect, test } from "vitest";
import { isEditableTarget, isKeyIgnored, isModalOpen, WheelZoomAccumulator, zoomKeyDirection } from "./keys";

afterEach(() => {
  document.body.innerHTML = "";
});

function element(html: string): Element {
  document.body.innerHTML = html;
  return document.body.firstElementChild!;
}

describe("key predicates", () => {
  test.each([
    ["<input>", true],
    ["<textarea></textarea>", true],
    ["<select></select>", true],
    ["<div contenteditable='true'></div>", true],
    ["<button></button>", false],
    ["<div></div>", false],
  ])("isEditableTarget(%s) = %s", (html, expected) => {
    const target = element(html) as HTMLElement;
    if (html.includes("contenteditable")) Object.defineProperty(target, "isContentEditable", { value: true });
    expect(isEditableTarget(target)).toBe(expected);
  });

  test("isModalOpen follows the data-modal attribute", () => {
    expect(isModalOpen()).toBe(false);
    element("<div data-modal></div>");
    expect(isModalOpen()).toBe(true);
  });

  test.each([
    [{ key: "a" }, false, false],
    [{ key: "a", isComposing: true }, false, true],
    [{ key: "a", keyCode: 229 }, false, true],
    [{ key: "a", altKey: true }, false, true],
    [{ key: "a" }, true, true],
  ])("isKeyIgnored(%j, modal %s) = %s", (init, modal, expected) => {
    if (modal) element("<div data-modal></div>");
    expect(isKeyIgnored(new KeyboardEvent("keydown", init))).toBe(expected);
  });

  test.each([
    [{ ctrlKey: true, key: "+", code: "Equal" }, "in"],
    [{ ctrlKey: true, key: "=", code: "Equal" }, "in"],
    [{ ctrlKey: true, key: ";", code: "Semicolon" }, "in"],
    [{ metaKey: true, key: "+", code: "NumpadAdd" }, "in"],
    [{ ctrlKey: true, key: "-", code: "Minus" }, "out"],
    [{ ctrlKey: true, key: "Subtract", code: "NumpadSubtract" }, "out"],
    [{ ctrlKey: false, key: "+", code: "Equal" }, null],
    [{ ctrlKey: true, key: "0", code: "Digit0" }, null],
  ])("zoomKeyDirection(%j) = %s", (init, expected) => {
    expect(zoomKeyDirection({ ctrlKey: false, metaKey: false, ...init })).toBe(expected);
  });
});

describe("Ctrl+wheel zoom steps", () => {
  test("a step per 40 of summed deltas, restarting after a step and after 200 ms", () => {
    const acc = new WheelZoomAccumulator();
    expect(acc.feed(-25, 0)).toBeNull();
    expect(acc.feed(-20, 50)).toBe("in");
    expect(acc.feed(30, 100)).toBeNull();
    // 200 ms of quiet: the sum starts again.
    expect(acc.feed(30, 300)).toBeNull();
    expect(acc.feed(10, 320)).toBe("out");
  });
});
