// The page's one adapter, chosen once by the build setting.
import { createDesktopAdapter } from "./desktop";
import { createPreviewAdapter } from "./preview";
import type { PlatformAdapter } from "./types";

export const platform: PlatformAdapter = __TV_VARIANT__ === "preview" ? createPreviewAdapter() : createDesktopAdapter();
export type { PlatformAdapter } from "./types";
