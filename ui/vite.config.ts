/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { defineConfig } from "vite";
import { noticesPlugin } from "./scripts/notices.mjs";

// The product site's host is the shell's setting (its content policy and opener allow only it).
const siteHost = /kProductSiteHost = "([^"]+)"/.exec(readFileSync(new URL("../src/shell/assets.hpp", import.meta.url), "utf8"))?.[1] ?? "tavlendo.app";

// The variant is an explicit build setting: `TAVLENDO_VARIANT=preview npm run build` makes the
// development preview (no back end); everything else, the shell's build included, is the desktop one.
const variant = process.env.TAVLENDO_VARIANT === "preview" ? "preview" : "desktop";

export default defineConfig({
  base: "/",
  define: {
    __TV_VARIANT__: JSON.stringify(variant),
    __TV_SITE_HOST__: JSON.stringify(siteHost),
  },
  plugins: [noticesPlugin(new URL(".", import.meta.url).pathname)],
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
    // Style sheets read as text (`?raw`) keep their text, so tests can check the rules the page loads;
    // imported for their effect they stay empty, as before.
    css: { include: [/\.css\?raw$/] },
  },
});
