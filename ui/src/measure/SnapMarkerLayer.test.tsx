import { act, cleanup, render, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translate } from "../i18n/i18n";
import { ToolHint, useMeasureDocument } from "./MeasureDocument";
import { measureRuntime } from "./runtime";
import { SnapMarkerLayer } from "./SnapMarkerLayer";

vi.mock("@embedpdf/core/react", () => ({ useDocumentState: () => ({ scale: 2 }) }));
let toolId: string | null = null;
vi.mock("../annotations/own/OwnKinds", () => ({ useActiveToolId: () => toolId }));

const session = measureRuntime.session;

afterEach(() => {
  cleanup();
  act(() => session.setActiveDocument(null));
});

describe("snap marker", () => {
  it.each([
    ["end", "端点"],
    ["intersection", "交点"],
    ["mid", "中点"],
    ["on", "線上"],
  ] as const)("marks a %s point with its label, centred on it at the page's zoom", (kind, label) => {
    const { container } = render(<SnapMarkerLayer documentId="a" pageIndex={1} />);
    act(() => session.showMarker({ documentId: "a", pageIndex: 1, hit: { kind, x: 50, y: 20, distance: 0 } as never, loading: false }));
    const marker = container.querySelector<HTMLElement>('[data-testid="snap-marker"]')!;
    expect(marker.dataset.kind).toBe(kind);
    expect(marker.textContent).toBe(label);
    expect([marker.style.left, marker.style.top]).toEqual(["92px", "32px"]);
  });

  it("shows the loading note without a hit, and nothing on other pages or documents", () => {
    const first = render(<SnapMarkerLayer documentId="a" pageIndex={0} />);
    const other = render(<SnapMarkerLayer documentId="b" pageIndex={0} />);
    act(() => session.showMarker({ documentId: "a", pageIndex: 0, hit: null, loading: true }));
    expect(first.container.querySelector('[data-testid="snap-marker"][data-loading="true"]')?.textContent).toBe("図面の線を読み込み中…");
    expect(other.container.innerHTML).toBe("");
    act(() => session.showMarker({ documentId: "a", pageIndex: 0, hit: null, loading: false }));
    expect(first.container.innerHTML).toBe("");
  });
});

describe("tool hint", () => {
  it.each([
    ["a measure tool while drawing", "measureArea", "a", "12 ㎡", "12 ㎡"],
    ["a measure tool before drawing", "measureArea", "a", null, "company038.snapHelp"],
    ["the readout of another document", "measureArea", "b", "12 ㎡", "company038.snapHelp"],
    ["another tool", "square", "a", null, "viewer.escapeSelect"],
  ])("for %s", (_, tool, measured, readout, shown) => {
    toolId = tool;
    const { container } = render(<ToolHint documentId="a" />);
    act(() => {
      session.setActiveDocument(measured);
      session.setReadout(readout);
    });
    expect(container.querySelector(".tv-hint")?.textContent).toContain(shown.includes(".") ? translate(shown) : shown);
  });
});

describe("the measured document", () => {
  it("is the shown view's document while a measure tool is active there", () => {
    toolId = "measureArea";
    const view = renderHook(({ active }) => useMeasureDocument("a", active), { initialProps: { active: true } });
    expect(session.store.getState().activeDocument).toBe("a");
    expect(measureRuntime.lastTool).toBe("measureArea");
    view.rerender({ active: false });
    expect(session.store.getState().activeDocument).toBeNull();
    toolId = "measureCalibrate";
    view.rerender({ active: true });
    expect(session.store.getState().activeDocument).toBe("a");
    // Calibration goes back to the last measuring tool, never to itself.
    expect(measureRuntime.lastTool).toBe("measureArea");
    toolId = "square";
    view.rerender({ active: true });
    expect(session.store.getState().activeDocument).toBeNull();
  });
});
