import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { startLocale } from "../i18n/locale";
import { GRID_KEY, GRID_STEPS } from "./grid";
import { GridMenu } from "./GridMenu";
import { measureRuntime } from "./runtime";

beforeEach(() => {
  startLocale({ storage: null, languages: ["en"], existingProfile: false });
  measureRuntime.setGrid({ mm: 5, snap: true });
});
afterEach(() => measureRuntime.setGrid({ mm: 0, snap: false }));

function openMenu() {
  render(<GridMenu />);
  fireEvent.click(screen.getByTestId("grid-menu"));
  return screen.getByTestId("grid-spacing") as HTMLInputElement;
}

const leave = (input: HTMLInputElement, value: string) => {
  fireEvent.change(input, { target: { value } });
  fireEvent.blur(input);
};

describe("grid menu", () => {
  test("a spacing out of range shows the range and keeps the old spacing", () => {
    const input = openMenu();
    leave(input, "60");
    expect(screen.getByRole("alert").textContent).toBe("Enter a spacing from 0.5 to 50 mm");
    expect(measureRuntime.grid.getState()).toEqual({ mm: 5, snap: true });
    expect(screen.getByTestId("grid-step-5").getAttribute("aria-pressed")).toBe("true");
  });

  test("a typed spacing is stored, marked as not a preset, and clears the range message", () => {
    const input = openMenu();
    leave(input, "0");
    leave(input, "2.5");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(JSON.parse(localStorage.getItem(GRID_KEY)!)).toEqual({ mm: 2.5, snap: true });
    expect(input.classList.contains("tv-grid-custom")).toBe(true);
    expect(screen.getByTestId("grid-menu").getAttribute("aria-pressed")).toBe("true");
    expect(GRID_STEPS.filter((mm) => screen.getByTestId(`grid-step-${mm}`).getAttribute("aria-pressed") === "true")).toEqual([]);
  });

  test("switching the grid off empties the input, releases the button and disables snapping", () => {
    const input = openMenu();
    fireEvent.click(screen.getByTestId("grid-step-0"));
    expect(measureRuntime.grid.getState().mm).toBe(0);
    expect(input.value).toBe("");
    expect(screen.getByTestId("grid-menu").getAttribute("aria-pressed")).toBe("false");
    expect((screen.getByTestId("grid-snap") as HTMLInputElement).disabled).toBe(true);
    // Leaving the empty input changes nothing.
    fireEvent.blur(input);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(measureRuntime.grid.getState().mm).toBe(0);
  });

  test("a valid spacing still typed is taken when the menu closes", () => {
    const input = openMenu();
    fireEvent.change(input, { target: { value: "7" } });
    act(() => {
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    });
    expect(screen.queryByTestId("grid-menu-panel")).toBeNull();
    expect(measureRuntime.grid.getState().mm).toBe(7);
  });

  test("the snap box sets snapping", () => {
    openMenu();
    fireEvent.click(screen.getByTestId("grid-snap"));
    expect(measureRuntime.grid.getState()).toEqual({ mm: 5, snap: false });
  });
});
