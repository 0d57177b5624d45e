// A thumbnail of a listed file as an object URL, asked for when the entry that shows it mounts (the
// listings are virtualised, so only entries near the view exist). The URL is freed when the entry
// goes or its picture is replaced; a failure leaves no picture (the placeholder stays).
import { useEffect, useState } from "react";
import type { PlatformAdapter } from "../platform/types";
import { thumbnailQueue } from "./thumbnailQueue";

export function useThumbnail(platform: PlatformAdapter, path: string, width: number, key: string, enabled: boolean): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!enabled) {
      setUrl(null);
      return;
    }
    let made: string | null = null;
    const request = thumbnailQueue.enqueue(
      () => platform.deskThumbnail(path, width),
      (bytes) => {
        if (bytes.byteLength === 0) return;
        made = URL.createObjectURL(new Blob([bytes.slice()], { type: "image/png" }));
        setUrl(made);
      },
      () => setUrl(null),
    );
    return () => {
      request.cancel();
      if (made) URL.revokeObjectURL(made);
      setUrl(null);
    };
  }, [platform, path, width, key, enabled]);
  return url;
}
