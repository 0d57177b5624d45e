import { PdfAnnotationSubtype } from "@embedpdf/models";
import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, test, vi } from "vitest";
import { translate } from "../i18n/i18n";
import { ThumbnailsTab, type ThumbnailContext, type ThumbnailSlots } from "./ThumbnailsTab";

// The viewer's plug-ins stand in: five pages, page 2 current, annotations on pages 1 and 4.
const scrollToPage = vi.fn();
vi.mock("@embedpdf/plugin-scroll/react", () => ({
  useScroll: () => ({ provides: { scrollToPage }, state: { totalPages: 5, currentPage: 2 } }),
}));
const rect = { origin: { x: 0, y: 0 }, size: { width: 1, height: 1 } };
vi.mock("@embedpdf/plugin-annotation/react", () => ({
  useAnnotation: () => ({
    state: {
      byUid: {
        a: { commitState: "synced", object: { id: "a", type: PdfAnnotationSubtype.HIGHLIGHT, pageIndex: 0, rect } },
        b: { commitState: "synced", object: { id: "b", type: PdfAnnotationSubtype.FREETEXT, pageIndex: 3, rect, contents: " Call back ", custom: { tvTag: true } } },
      },
    },
  }),
}));
vi.mock("@embedpdf/plugin-thumbnail/react", () => ({
  useThumbnailCapability: () => ({ provides: null }),
  ThumbnailsPane: ({ children, documentId: _documentId, ...props }: { children: (m: unknown) => ReactNode; documentId: string }) => (
    <div data-testid="pane" {...props}>
      {[0, 1, 2, 3, 4].map((pageIndex) => children({ pageIndex, width: 100, height: 140, wrapperHeight: 174, top: pageIndex * 186, labelHeight: 18 }))}
    </div>
  ),
}));

const thumb = (page: number) => screen.getAllByTestId("thumb")[page];
const states = () => screen.getAllByTestId("thumb").map((t) => t.dataset.state);

describe("thumbnail list", () => {
  test("marks: counts and tag labels; the current page ringed", () => {
    render(<ThumbnailsTab documentId="d" />);
    expect(screen.getAllByTestId("thumb-badge").map((b) => b.textContent)).toEqual(["1", "1"]);
    expect(screen.getByTestId("thumb-tag").textContent).toBe("Call back");
    expect(screen.getByTestId("thumb-tag").title).toBe(" Call back ");
    expect(states()).toEqual(["plain", "current", "plain", "plain", "plain"]);
  });

  test("the page clipboard's keys get the pages worked on; the selection follows its answers", () => {
    const seen: ThumbnailContext[] = [];
    const slots: ThumbnailSlots = {
      onKey: (event, context) => {
        seen.push(context);
        if (event.key === "v") context.setSelection([3, 4]);
        else if (event.key === "x") context.clearSelection();
        return event.key !== "a";
      },
    };
    render(<ThumbnailsTab documentId="d" slots={slots} />);
    const pane = screen.getByTestId("pane");
    fireEvent.keyDown(pane, { key: "c", ctrlKey: true });
    expect(seen[0].pages).toEqual([1]);
    fireEvent.click(thumb(2), { ctrlKey: true });
    fireEvent.click(thumb(0), { ctrlKey: true });
    fireEvent.keyDown(pane, { key: "c", ctrlKey: true });
    expect(seen[1].pages).toEqual([0, 2]);
    fireEvent.keyDown(pane, { key: "v", ctrlKey: true });
    expect(states()).toEqual(["plain", "current", "plain", "selected", "selected"]);
    fireEvent.keyDown(pane, { key: "x", ctrlKey: true });
    expect(states()).toEqual(["plain", "current", "plain", "plain", "plain"]);
    // A key the slot leaves alone keeps its own meaning here: Ctrl+A selects every page.
    fireEvent.keyDown(pane, { key: "a", ctrlKey: true });
    expect(states()).toEqual(Array(5).fill("selected"));
    expect(document.querySelector(".tv-panel-footer")?.textContent).toBe(translate("company038.selectedPages", { count: 5 }));
  });

  test("a right click selects the page under the pointer and opens the slot's menu; a busy list takes no keys", () => {
    const onKey = vi.fn(() => true);
    const menu = vi.fn((at: { x: number; y: number }, context: ThumbnailContext, close: () => void) => (
      <button data-testid="menu" onClick={close}>
        {context.pages.join(",")}@{at.x}
      </button>
    ));
    const view = render(<ThumbnailsTab documentId="d" slots={{ contextMenu: menu, onKey }} />);
    fireEvent.click(thumb(1));
    expect(scrollToPage).toHaveBeenCalledWith({ pageNumber: 2, behavior: "instant" });
    fireEvent.contextMenu(thumb(4), { clientX: 30, clientY: 40 });
    expect(screen.getByTestId("menu").textContent).toBe("4@30");
    fireEvent.click(screen.getByTestId("menu"));
    expect(screen.queryByTestId("menu")).toBeNull();

    view.rerender(<ThumbnailsTab documentId="d" slots={{ contextMenu: menu, onKey, busyText: "Copying…", footer: <p>clip: 2 pages</p> }} />);
    expect(screen.getByRole("status").textContent).toBe("Copying…");
    expect(screen.getByText("clip: 2 pages")).toBeTruthy();
    fireEvent.keyDown(screen.getByTestId("pane"), { key: "c", ctrlKey: true });
    expect(onKey).not.toHaveBeenCalled();
  });
});
