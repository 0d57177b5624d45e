// A document opened from its path shows page 1 before the viewer holds the file: the back end draws it
// at the zoom the viewer will fit the document to, and the view lays it out where the viewer will put
// it (the same bar, side panel and viewport around it). Once the viewer shows its pages, the picture
// stays over the viewer's page 1 until the viewer has drawn that page itself.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from "react";
import type { DocumentRecord } from "../documents/documentStore";
import type { FirstPagePicture, PlatformAdapter } from "../platform/types";
import { usePanel } from "../sidepanel/SidePanel";
import { dropEarlyPage, earlyPageBox, setEarlyPage, useEarlyPage } from "../viewer/earlyPage";
import { PAGE_GAP, VIEWPORT_GAP } from "../viewer/plugins";
import { MAX_ZOOM, MIN_ZOOM } from "../viewer/viewMath";

function EarlyCanvas({ picture, style }: { picture: FirstPagePicture; style: CSSProperties }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const context = ref.current?.getContext("2d");
    if (!context) return;
    context.putImageData(new ImageData(picture.rgba, picture.pixelWidth, picture.pixelHeight), 0, 0);
    ref.current?.setAttribute("data-drawn", "true");
  }, [picture]);
  return <canvas ref={ref} className="tv-early-page" width={picture.pixelWidth} height={picture.pixelHeight} style={style} data-testid="early-page" />;
}

// The document view while the viewer loads a file opened from its path: the view's frame with page 1 in
// the viewport, or `opening` (the loading state) until the picture is here.
export function EarlyOpening({ record, platform, opening }: { record: DocumentRecord; platform: PlatformAdapter; opening: ReactNode }) {
  const panel = usePanel(record.id);
  const viewport = useRef<HTMLDivElement>(null);
  const picture = useEarlyPage(record.id);
  const path = record.path;
  useEffect(() => {
    const element = viewport.current;
    if (!element || !path || picture) return;
    const room = {
      width: element.clientWidth - 2 * VIEWPORT_GAP,
      height: element.clientHeight - 2 * VIEWPORT_GAP,
      minZoom: MIN_ZOOM,
      maxZoom: MAX_ZOOM,
      pixelRatio: window.devicePixelRatio || 1,
    };
    if (room.width < 1 || room.height < 1) return;
    let live = true;
    platform.firstPagePreview(path, room).then(
      // A turned page 1 is left to the viewer.
      (drawn) => live && drawn && drawn.pageRotation === 0 && setEarlyPage(record.id, drawn),
      (failure) => console.warn("first page preview failed", failure),
    );
    return () => {
      live = false;
    };
  }, [record.id, path, platform, picture]);
  const box = picture ? earlyPageBox(picture, PAGE_GAP) : null;
  return (
    <>
      <div className="tv-toolbar" role="toolbar" />
      <div className="tv-docbody">
        {panel.open && <aside className="tv-sidepanel" />}
        <div className="tv-pages">
          <div ref={viewport} className="tv-viewport" style={{ width: "100%", height: "100%", overflow: "auto", padding: `${VIEWPORT_GAP}px` }}>
            {picture && box && (
              <div style={{ width: box.columnWidth, height: box.columnHeight, position: "relative", boxSizing: "border-box", margin: "0 auto" }}>
                <EarlyCanvas picture={picture} style={{ position: "absolute", left: box.left, top: 0, width: box.width, height: box.height }} />
              </div>
            )}
          </div>
          {!picture && <div className="tv-early-opening">{opening}</div>}
        </div>
      </div>
    </>
  );
}

interface Place {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Over the loaded view: the picture on the viewer's page 1 until the viewer's drawing of it is complete.
export function EarlyPageCover({ documentId, pages }: { documentId: string; pages: RefObject<HTMLElement | null> }) {
  const picture = useEarlyPage(documentId);
  const [place, setPlace] = useState<Place | null>(null);
  useEffect(() => {
    if (!picture) return;
    let frame = 0;
    const follow = () => {
      const host = pages.current;
      const page = host?.querySelector<HTMLElement>('.tv-page[data-page-index="0"]');
      const drawn = page?.querySelector("img");
      if (drawn && drawn.complete && drawn.naturalWidth > 0) {
        dropEarlyPage(documentId);
        return;
      }
      if (host && page) {
        const h = host.getBoundingClientRect();
        const p = page.getBoundingClientRect();
        const next = { left: p.left - h.left, top: p.top - h.top, width: p.width, height: p.height };
        setPlace((prev) => (prev && prev.left === next.left && prev.top === next.top && prev.width === next.width && prev.height === next.height ? prev : next));
      }
      frame = requestAnimationFrame(follow);
    };
    follow();
    return () => cancelAnimationFrame(frame);
  }, [picture, documentId, pages]);
  if (!picture || !place) return null;
  return (
    <div className="tv-early-cover" aria-hidden="true">
      <EarlyCanvas picture={picture} style={{ position: "absolute", ...place }} />
    </div>
  );
}
