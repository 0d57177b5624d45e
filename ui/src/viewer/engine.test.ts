import { FontCharset } from "@embedpdf/models";
import { describe, expect, test, vi } from "vitest";

vi.mock("@embedpdf/engines/react", () => ({ usePdfiumEngine: vi.fn() }));

describe("the viewer engine's settings", () => {
  test("absolute addresses of our own origin, and only our own fallback fonts", async () => {
    const { ENGINE_CONFIG } = await import("./engine");
    const origin = window.location.origin;
    expect(ENGINE_CONFIG.wasmUrl).toBe(`${origin}/embedpdf/pdfium.wasm`);
    expect(ENGINE_CONFIG.worker).toBe(true);
    expect(Object.keys(ENGINE_CONFIG.fontFallback.fonts)).toEqual([String(FontCharset.SHIFTJIS)]);
    expect(ENGINE_CONFIG.fontFallback.fonts[FontCharset.SHIFTJIS]).toEqual([
      { url: `${origin}/embedpdf/fonts/NotoSansJP-Regular.otf`, weight: 400 },
      { url: `${origin}/embedpdf/fonts/NotoSansJP-Bold.otf`, weight: 700 },
    ]);
  });

  test("one config object for the page's life", async () => {
    const first = (await import("./engine")).ENGINE_CONFIG;
    expect((await import("./engine")).ENGINE_CONFIG).toBe(first);
  });
});
