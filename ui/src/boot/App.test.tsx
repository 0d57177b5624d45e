import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { startLocale } from "../i18n/locale";
import type { PlatformAdapter } from "../platform/types";
import type { ViewerEngine } from "../viewer/engine";
import { App } from "./App";

vi.mock("@embedpdf/engines/react", () => ({ usePdfiumEngine: () => ({ engine: null, isLoading: true, error: null }) }));

const platform = { userName: async () => "user", health: async () => ({ version: "0.3.9" }) } as unknown as PlatformAdapter;
const notReady = (): ViewerEngine => ({ engine: {} as ViewerEngine["engine"], error: null, ready: false });

beforeEach(() => startLocale({ storage: null, languages: ["en"], existingProfile: false }));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("App", () => {
  test.each([
    ["a missing engine file", () => Promise.resolve(new Response(null, { status: 404 })), "The PDF engine file is missing (404). Please reinstall the app."],
    ["an engine file that cannot be requested", () => Promise.reject(new TypeError("Load failed")), "The PDF engine could not be loaded: Load failed"],
  ])("%s shows the failure screen", async (_, head, text) => {
    const fetch = vi.fn(head);
    vi.stubGlobal("fetch", fetch);
    render(<App platform={platform} useEngine={notReady} />);
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.getByText("Tavlendo could not start")).toBeTruthy();
    expect(fetch).toHaveBeenCalledWith("/embedpdf/pdfium.wasm", { method: "HEAD" });
  });

  test("an engine not ready 30 s after creation shows the failure screen", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("fetch", vi.fn(async () => new Response(null, { status: 200 })));
    render(<App platform={platform} useEngine={notReady} />);
    // The user name and the engine file check settle; the engine exists from here on.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(29_999);
    });
    expect(screen.getByText("Starting Tavlendo…")).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(screen.getByRole("alert").textContent).toContain("The PDF engine could not start: not ready after 30 s");
  });

  test("an engine error shows the failure screen with its text", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => new Response(null, { status: 200 })));
    const failing = (): ViewerEngine => ({ engine: null, error: new Error("wasm <b>trap</b>"), ready: false });
    render(<App platform={platform} useEngine={failing} />);
    expect(await screen.findByText("The PDF engine could not start: wasm <b>trap</b>")).toBeTruthy();
  });
});
