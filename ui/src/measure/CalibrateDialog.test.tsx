import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { startLocale } from "../i18n/locale";
import { CalibrateDialog } from "./CalibrateDialog";

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));

describe("calibration dialog", () => {
  test("an unreadable length shows the error under the input and keeps the dialog; a length sets the scale", () => {
    const onConfirm = vi.fn();
    render(<CalibrateDialog pageIndex={1} lengthPt={200} unit="mm" onConfirm={onConfirm} onCancel={() => {}} />);
    expect(screen.getByText("Enter the real length of the line measured on page 2")).toBeTruthy();
    const input = screen.getByLabelText("Real length (m, cm or mm; a number alone is mm)");
    fireEvent.change(input, { target: { value: "six metres" } });
    fireEvent.click(screen.getByText("Apply"));
    expect(screen.getByRole("alert").textContent).toContain("The length cannot be read");
    expect(onConfirm).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "6m" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onConfirm).toHaveBeenCalledWith(expect.objectContaining({ label: "1:85" }));
  });

  test.each([
    ["0", "Enter a length greater than 0"],
    ["0.0cm", "Enter a length greater than 0"],
    ["-2m", "Enter a length greater than 0"],
    ["2 metres", "The length cannot be read"],
    ["", "The length cannot be read"],
  ])("the answer %j shows “%s”", (answer, message) => {
    const onConfirm = vi.fn();
    render(<CalibrateDialog pageIndex={0} lengthPt={200} unit="mm" onConfirm={onConfirm} onCancel={() => {}} />);
    fireEvent.change(screen.getByRole("textbox"), { target: { value: answer } });
    fireEvent.click(screen.getByText("Apply"));
    expect(screen.getByRole("alert").textContent).toContain(message);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  test("Escape cancels", () => {
    const onCancel = vi.fn();
    render(<CalibrateDialog pageIndex={0} lengthPt={200} unit="m" onConfirm={() => {}} onCancel={onCancel} />);
    fireEvent.keyDown(screen.getByLabelText("Real length (m, cm or mm; a number alone is m)"), { key: "Escape" });
    expect(onCancel).toHaveBeenCalled();
  });
});
