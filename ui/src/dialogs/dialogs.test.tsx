import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { startLocale } from "../i18n/locale";
import { DialogHost } from "./DialogHost";
import { confirmDialog, dialogStore, ERROR_TOAST_MS, showDialog, showToast, TOAST_MS } from "./dialogStore";

beforeEach(() => {
  startLocale({ storage: null, languages: ["en"], existingProfile: false });
  dialogStore.setState({ dialogs: [], toasts: [] });
});
afterEach(() => vi.useRealTimers());

const buttons = [
  { label: "No", value: "no" },
  { label: "Yes", value: "yes", primary: true },
];

describe("dialogs", () => {
  test("two dialogs requested at once are shown one after the other, each with its own answer", async () => {
    render(<DialogHost />);
    let first!: Promise<unknown>;
    let second!: Promise<unknown>;
    act(() => {
      first = showDialog({ title: "First", message: "a", buttons });
      second = showDialog({ title: "Second", message: "b", buttons });
    });
    expect(screen.getByRole("dialog").textContent).toContain("First");
    expect(screen.queryByText("Second")).toBeNull();
    fireEvent.click(screen.getByText("Yes"));
    await expect(first).resolves.toEqual({ choice: "yes", input: "", selection: "" });
    expect(screen.getByRole("dialog").textContent).toContain("Second");
    fireEvent.click(screen.getByText("No"));
    await expect(second).resolves.toEqual({ choice: "no", input: "", selection: "" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  test.each([
    { name: "Escape answers the first non-primary button", key: "Escape", on: "backdrop", choice: "no" },
    { name: "Enter answers the primary button", key: "Enter", on: "input", choice: "yes" },
    { name: "Enter on a button does not answer the primary", key: "Enter", on: "button", choice: null },
  ])("$name", async ({ key, on, choice }) => {
    render(<DialogHost />);
    let answer!: Promise<{ choice: unknown; input: string }>;
    act(() => {
      answer = showDialog({ title: "T", message: "m", buttons, input: { label: "Name", initial: "x" } });
    });
    const target = on === "input" ? screen.getByRole("textbox") : on === "button" ? screen.getByText("No") : screen.getByRole("dialog");
    fireEvent.keyDown(target, { key });
    if (choice === null) {
      expect(screen.queryByRole("dialog")).not.toBeNull();
      return;
    }
    await expect(answer).resolves.toMatchObject({ choice, input: "x" });
  });

  test("keys during input-method composition are ignored", () => {
    render(<DialogHost />);
    act(() => void showDialog({ title: "T", message: "m", buttons }));
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Enter", keyCode: 229 });
    expect(screen.queryByRole("dialog")).not.toBeNull();
  });

  test("a select answers its value, else its initial value", async () => {
    render(<DialogHost />);
    let answer!: Promise<{ selection: string }>;
    const select = { label: "Lang", initial: "en", options: [{ value: "en", label: "English" }, { value: "ja", label: "日本語" }] };
    act(() => {
      answer = showDialog({ title: "T", message: "m", buttons, select });
    });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "ja" } });
    fireEvent.click(screen.getByText("Yes"));
    await expect(answer).resolves.toMatchObject({ selection: "ja" });
  });

  test("confirmDialog shows cancel and the translated OK and answers a boolean", async () => {
    render(<DialogHost />);
    let answer!: Promise<boolean>;
    act(() => {
      answer = confirmDialog("Delete?", "<b>a.pdf</b>");
    });
    expect(screen.getByText("<b>a.pdf</b>")).toBeTruthy();
    fireEvent.click(screen.getByText("OK"));
    await expect(answer).resolves.toBe(true);
  });
});

describe("toasts", () => {
  test.each([
    ["info", TOAST_MS],
    ["success", TOAST_MS],
    ["error", ERROR_TOAST_MS],
  ] as const)("a %s toast stays %d ms", (kind, ms) => {
    vi.useFakeTimers();
    showToast("text", kind);
    vi.advanceTimersByTime(ms - 1);
    expect(dialogStore.getState().toasts).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(dialogStore.getState().toasts).toHaveLength(0);
  });

  test("a toast shows its text as text and can be dismissed", () => {
    render(<DialogHost />);
    act(() => void showToast("line 1\n<i>line 2</i>", "error"));
    expect(screen.getByRole("alert").textContent).toContain("<i>line 2</i>");
    fireEvent.click(screen.getByLabelText("Dismiss"));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
