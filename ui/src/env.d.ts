/// <reference types="vite/client" />

// "desktop" or "preview", fixed at build time (vite.config.ts).
declare const __TV_VARIANT__: "desktop" | "preview";
declare const __TV_SITE_HOST__: string;

interface Window {
  // Given to our own top frame by the shell at document start (read-only).
  readonly __tvInvokeKey?: string;
  readonly __tvWindowLabel?: string;
}
