import { act, render } from "@testing-library/react";
import { useRef } from "react";
import { flushSync } from "react-dom";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useOneRowCompact } from "./useOneRow";

// A bar whose widths the test sets: `labelled` while the labels show, `iconsOnly` once compact.
const widths = { client: 1142, clientCompact: 0, labelled: 0, iconsOnly: 800 };
const observers: { callback: () => void; watched: Set<Element> }[] = [];

function Bar({ content }: { content: string }) {
  const bar = useRef<HTMLDivElement>(null);
  const compact = useOneRowCompact(bar, content);
  return (
    <div ref={bar} data-testid="bar" data-compact={String(compact)}>
      <button>one</button>
    </div>
  );
}

beforeEach(() => {
  observers.length = 0;
  vi.stubGlobal(
    "ResizeObserver",
    class {
      callback: () => void;
      watched = new Set<Element>();
      constructor(callback: () => void) {
        this.callback = callback;
        observers.push(this);
      }
      observe(element: Element) {
        this.watched.add(element);
      }
      disconnect() {
        this.watched.clear();
      }
    },
  );
  Object.defineProperty(HTMLElement.prototype, "clientWidth", {
    configurable: true,
    get(this: HTMLElement) {
      return this.dataset.compact === "true" && widths.clientCompact ? widths.clientCompact : widths.client;
    },
  });
  Object.defineProperty(HTMLElement.prototype, "scrollWidth", {
    configurable: true,
    get(this: HTMLElement) {
      return this.dataset.compact === "true" ? widths.iconsOnly : widths.labelled;
    },
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (HTMLElement.prototype as { clientWidth?: number }).clientWidth;
  delete (HTMLElement.prototype as { scrollWidth?: number }).scrollWidth;
});

describe("useOneRowCompact", () => {
  it("goes compact when new content overflows a bar that was compact before", () => {
    widths.labelled = 1294;
    const view = render(<Bar content="a" />);
    const bar = view.getByTestId("bar");
    expect(bar.dataset.compact).toBe("true");
    widths.labelled = 1395;
    view.rerender(<Bar content="b" />);
    expect(bar.dataset.compact).toBe("true");
    act(() => observers.forEach((o) => o.callback()));
    expect(bar.dataset.compact).toBe("true");
  });

  it("shows the labels again when new content fits, and when the window grows wide enough", () => {
    widths.labelled = 1294;
    const view = render(<Bar content="a" />);
    const bar = view.getByTestId("bar");
    widths.labelled = 1000;
    view.rerender(<Bar content="b" />);
    expect(bar.dataset.compact).toBe("false");
    widths.labelled = 1300;
    view.rerender(<Bar content="c" />);
    expect(bar.dataset.compact).toBe("true");
    widths.client = 1400;
    const innerWidth = window.innerWidth;
    window.innerWidth = innerWidth + 300;
    act(() => observers.forEach((o) => o.callback()));
    expect(bar.dataset.compact).toBe("false");
    window.innerWidth = innerWidth;
    widths.client = 1142;
  });

  it("stays compact when the bar is wider without its labels than with them", () => {
    widths.labelled = 1300;
    widths.clientCompact = 1400;
    const view = render(<Bar content="a" />);
    const bar = view.getByTestId("bar");
    act(() => observers.forEach((o) => o.callback()));
    expect(bar.dataset.compact).toBe("true");
    widths.clientCompact = 0;
  });

  it("measures again when a control changes size without the bar doing so", () => {
    widths.labelled = 1000;
    const view = render(<Bar content="a" />);
    const bar = view.getByTestId("bar");
    expect(bar.dataset.compact).toBe("false");
    widths.labelled = 1200;
    const button = view.getByRole("button");
    act(() => observers.filter((o) => o.watched.has(button)).forEach((o) => o.callback()));
    expect(bar.dataset.compact).toBe("true");
  });

  it("settles when a resize is reported just before new content renders at a higher priority", async () => {
    widths.labelled = 1294;
    const view = render(<Bar content="a" />);
    const bar = view.getByTestId("bar");
    expect(bar.dataset.compact).toBe("true");
    widths.labelled = 1395;
    const errors: unknown[] = [];
    const onError = (event: ErrorEvent) => {
      errors.push(event.error);
      event.preventDefault();
    };
    window.addEventListener("error", onError);
    try {
      await act(async () => {
        // A resize seen by the observer is a normal-priority update; a key press that adds a button
        // renders the new content at once, and its own measurements come in between.
        observers.forEach((o) => o.callback());
        flushSync(() => view.rerender(<Bar content="b" />));
        await new Promise((resolve) => setTimeout(resolve, 20));
      });
    } finally {
      window.removeEventListener("error", onError);
    }
    expect(errors).toEqual([]);
    expect(bar.dataset.compact).toBe("true");
  });
});
