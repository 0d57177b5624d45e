/// <reference types="vitest/config" />
import { defineConfig } from "vite";

// The variant is an explicit build setting: `TAVLENDO_VARIANT=preview npm run build` makes the
// development preview (no back end); everything else, the shell's build included, is the desktop one.
const variant = process.env.TAVLENDO_VARIANT === "preview" ? "preview" : "desktop";

export default defineConfig({
  base: "/",
  define: {
    __TV_VARIANT__: JSON.stringify(variant),
  },
  oxc: {
    jsx: { runtime: "automatic" },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // Library chunks are large (engine, OCR); the warning says nothing useful here.
    chunkSizeWarningLimit: 4096,
    rolldownOptions: {
      onwarn(warning, warn) {
        // Libraries' "use client" markers mean nothing in this single-page bundle.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
  worker: {
    format: "es",
  },
  server: {
    port: 1420,
    strictPort: true,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/testing/setup.ts"],
    restoreMocks: true,
  },
});
