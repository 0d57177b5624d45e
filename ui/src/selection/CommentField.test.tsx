import { PdfAnnotationSubtype, type PdfAnnotationObject } from "@embedpdf/models";
import type { AnnotationCapability } from "@embedpdf/plugin-annotation";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { CommentField } from "./SelectionMenus";

const object = { id: "a", pageIndex: 0, type: PdfAnnotationSubtype.SQUARE, rect: { origin: { x: 0, y: 0 }, size: { width: 10, height: 10 } }, contents: "old" } as PdfAnnotationObject;

function fakeAnnotation() {
  const updateAnnotation = vi.fn();
  const annotation = {
    findToolForAnnotation: () => null,
    forDocument: () => ({ updateAnnotation }),
    isAnnotationContentLocked: () => false,
  } as unknown as AnnotationCapability;
  return { annotation, updateAnnotation };
}

describe("the comment field", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup() {
    const fake = fakeAnnotation();
    const view = render(<CommentField annotation={fake.annotation} documentId="d" object={object} note={false} />);
    return { ...fake, view, field: screen.getByTestId("annot-comment") as HTMLTextAreaElement };
  }

  test("typing commits 400 ms after the last change, once", () => {
    const { field, updateAnnotation } = setup();
    fireEvent.change(field, { target: { value: "ne" } });
    act(() => vi.advanceTimersByTime(300));
    fireEvent.change(field, { target: { value: "new" } });
    act(() => vi.advanceTimersByTime(399));
    expect(updateAnnotation).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(updateAnnotation).toHaveBeenCalledExactlyOnceWith(0, "a", { contents: "new" });
  });

  test("nothing is written during a composition; 400 ms after it ends", () => {
    const { field, updateAnnotation } = setup();
    fireEvent.compositionStart(field);
    fireEvent.change(field, { target: { value: "にほ" } });
    act(() => vi.advanceTimersByTime(1000));
    expect(updateAnnotation).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: "日本" } });
    fireEvent.compositionEnd(field);
    act(() => vi.advanceTimersByTime(399));
    expect(updateAnnotation).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(updateAnnotation).toHaveBeenCalledExactlyOnceWith(0, "a", { contents: "日本" });
  });

  test("leaving the field commits at once; closing the menu commits what is pending", () => {
    const first = setup();
    fireEvent.change(first.field, { target: { value: "left" } });
    fireEvent.blur(first.field);
    expect(first.updateAnnotation).toHaveBeenCalledExactlyOnceWith(0, "a", { contents: "left" });
    first.view.unmount();

    const second = setup();
    fireEvent.change(second.field, { target: { value: "closed" } });
    second.view.unmount();
    expect(second.updateAnnotation).toHaveBeenCalledExactlyOnceWith(0, "a", { contents: "closed" });
  });

  test("the value last written is not written again; keys stay in the field", () => {
    const { field, updateAnnotation } = setup();
    fireEvent.change(field, { target: { value: "old" } });
    fireEvent.blur(field);
    expect(updateAnnotation).not.toHaveBeenCalled();
    const onWindow = vi.fn();
    window.addEventListener("keydown", onWindow);
    fireEvent.keyDown(field, { key: "Delete" });
    window.removeEventListener("keydown", onWindow);
    expect(onWindow).not.toHaveBeenCalled();
  });
});
