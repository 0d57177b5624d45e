// The window's page clip store, kept in step with the other windows through the storage event.
import { useEffect, useState } from "react";
import { platform } from "../platform";
import { createPageClipStore, type PageClip, type PageClipStore } from "./pageClip";

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export const pageClips: PageClipStore = createPageClipStore(storage(), (bytes) => platform.storePageClip(bytes));

if (typeof window !== "undefined") window.addEventListener("storage", (event) => pageClips.onStorage(event.key));

// OverlayRequests: documents whose overlay dialog opens as soon as their organizer shows again.
export const overlayRequests = new Set<string>();

// The current clip, following every change (for a paste button's state).
export function usePageClip(): PageClip | null {
  const [clip, setClip] = useState(pageClips.current());
  useEffect(() => pageClips.subscribe(setClip), []);
  return clip;
}
