import { describe, expect, test } from "vitest";
import { browserKeyToBlock, installGlobalKeys, installKeyboardHelpKey } from "./globalKeys";

const input = () => document.createElement("input");
const div = () => document.createElement("div");

describe("keys kept from the browser", () => {
  test.each([
    [{ key: "F1" }, div, true],
    [{ key: "F3" }, div, true],
    [{ key: "F5" }, div, true],
    [{ key: "F7" }, div, true],
    [{ key: "r", ctrlKey: true }, div, true],
    [{ key: "P", ctrlKey: true }, input, true],
    [{ key: "f", ctrlKey: true }, input, true],
    [{ key: "g", ctrlKey: true }, div, true],
    [{ key: "j", ctrlKey: true }, div, true],
    [{ key: "u", ctrlKey: true }, div, true],
    [{ key: "w", ctrlKey: true }, div, true],
    [{ key: "a", ctrlKey: true }, div, true],
    [{ key: "a", ctrlKey: true }, input, false],
    [{ key: "c", ctrlKey: true }, div, false],
    [{ key: "r" }, div, false],
    [{ key: "F2" }, div, false],
  ])("%j on %s: %s", (init, target, blocked) => {
    expect(browserKeyToBlock({ ctrlKey: false, metaKey: false, target: target(), ...init })).toBe(blocked);
  });

  test("installed on the window: the default is prevented, Ctrl+wheel and the context menu too", () => {
    const stop = installGlobalKeys();
    const key = new KeyboardEvent("keydown", { key: "F5", cancelable: true });
    window.dispatchEvent(key);
    const wheel = new WheelEvent("wheel", { deltaY: 10, ctrlKey: true, cancelable: true });
    window.dispatchEvent(wheel);
    const menu = new MouseEvent("contextmenu", { cancelable: true, bubbles: true });
    document.body.dispatchEvent(menu);
    const field = input();
    document.body.append(field);
    const fieldMenu = new MouseEvent("contextmenu", { cancelable: true, bubbles: true });
    field.dispatchEvent(fieldMenu);
    stop();
    field.remove();
    expect([key.defaultPrevented, wheel.defaultPrevented, menu.defaultPrevented, fieldMenu.defaultPrevented]).toEqual([true, true, true, false]);
  });
});

describe("F1", () => {
  // A dialog is open: it marks itself modal and handles the keys that reach it.
  function withDialog() {
    const dialog = document.createElement("div");
    dialog.setAttribute("data-modal", "");
    const field = document.createElement("input");
    dialog.append(field);
    document.body.append(dialog);
    const reached: string[] = [];
    dialog.addEventListener("keydown", (event) => reached.push(event.key));
    return { field, reached, remove: () => dialog.remove() };
  }

  test.each([
    [{ key: "F1" }, false, true],
    [{ key: "F1", shiftKey: true }, false, true],
    [{ key: "F1", isComposing: true }, false, false],
    [{ key: "F1", keyCode: 229 }, false, false],
    [{ key: "F1", ctrlKey: true }, false, false],
    [{ key: "F2" }, false, false],
    [{ key: "F1" }, true, false],
  ])("%j in a dialog's field, help already open %s: opens the help %s", (init, alreadyOpen, opens) => {
    const dialog = withDialog();
    let opened = 0;
    const stop = installKeyboardHelpKey(() => opened++, () => alreadyOpen);
    const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
    dialog.field.dispatchEvent(event);
    stop();
    dialog.remove();
    expect(opened).toBe(opens ? 1 : 0);
    // Nothing else sees the F1 that opened the help; every other key goes on to the dialog.
    expect(dialog.reached).toEqual(opens ? [] : [init.key]);
    expect(event.defaultPrevented).toBe(opens);
  });
});
