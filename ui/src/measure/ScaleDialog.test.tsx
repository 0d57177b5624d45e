import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { startLocale } from "../i18n/locale";
import { withPageStyles } from "../testing/styleSheets";
import { ScaleDialog } from "./ScaleDialog";
import { confirmScale, initialRatioText } from "./scaleDialog";
import { ratioScale } from "./values";

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));

describe("scale dialog", () => {
  test.each([
    [null, "100"],
    [ratioScale(50), "50"],
    [{ mmPerPt: 1, label: "" }, "100"],
  ])("starts from %j as %s", (current, text) => {
    expect(initialRatioText(current)).toBe(text);
  });

  test("sets one page, or every page with the check box", () => {
    expect(confirmScale("１：５０", false, 2, 4)).toEqual({ scale: ratioScale(50), pages: [2] });
    expect(confirmScale("1/50", true, 2, 4)?.pages).toEqual([0, 1, 2, 3]);
    expect(confirmScale("1:200000", true, 2, 4)).toBeNull();
  });

  test("Enter confirms, an invalid ratio shows the error under the input and Escape cancels", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ScaleDialog pageIndex={0} pageCount={3} current={null} onConfirm={onConfirm} onCalibrate={() => {}} onCancel={onCancel} />);
    const input = screen.getByLabelText("1 :");
    fireEvent.change(input, { target: { value: "0" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onConfirm).not.toHaveBeenCalled();
    expect(screen.getByRole("alert").textContent).toContain("1:100000");
    fireEvent.change(input, { target: { value: "1:100" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onConfirm).toHaveBeenCalledWith({ scale: ratioScale(100), pages: [0, 1, 2] });
    fireEvent.keyDown(input, { key: "Escape" });
    expect(onCancel).toHaveBeenCalled();
  });
});

describe("the scale dialog's page check box", () => {
  test("its label is a row of box and text, not squeezed into a narrow column by another control's class", () => {
    const removeStyles = withPageStyles();
    try {
      render(<ScaleDialog pageIndex={0} pageCount={12} current={null} onConfirm={() => {}} onCalibrate={() => {}} onCancel={() => {}} />);
      const label = screen.getByText("Apply to all 12 pages").closest("label")!;
      const css = getComputedStyle(label);
      expect(css.width === "" || css.width === "auto").toBe(true);
      expect(css.display).toBe("flex");
    } finally {
      removeStyles();
    }
  });
});
