// The area snapshot: while the document is in snapshot mode every page gets a layer with a crosshair;
// the rectangle dragged on it is rendered by the engine (annotations and form fields included) and
// put on the system clipboard as a PNG.
import { useDocumentState, useRegistry } from "@embedpdf/core/react";
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { useStore } from "zustand";
import { rememberSnapshot } from "../clipboard/annotationClipboard";
import { snapshotScale } from "../clipboard/clipboardLogic";
import { showToast } from "../dialogs/dialogStore";
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";
import { taskPromise } from "../viewer/bridge";
import { endSnapshot, viewModes } from "./viewModes";

interface Props {
  documentId: string;
  pageIndex: number;
  width: number;
  height: number;
  platform: PlatformAdapter;
}

type Drag = { x0: number; y0: number; x1: number; y1: number };

export function SnapshotLayer(props: Props) {
  const on = useStore(viewModes, (s) => s.snapshot === props.documentId);
  if (!on) return null;
  return <SnapshotArea {...props} />;
}

function SnapshotArea({ documentId, pageIndex, width, height, platform }: Props) {
  const [drag, setDrag] = useState<Drag | null>(null);
  const layer = useRef<HTMLDivElement>(null);
  const state = useDocumentState(documentId);
  const { registry } = useRegistry();

  const at = (event: ReactPointerEvent) => {
    const box = layer.current!.getBoundingClientRect();
    return { x: Math.min(Math.max(0, event.clientX - box.left), width), y: Math.min(Math.max(0, event.clientY - box.top), height) };
  };

  const finish = async (d: Drag) => {
    const doc = state?.document;
    const page = doc?.pages[pageIndex];
    let engine;
    try {
      engine = registry?.getEngine();
    } catch {
      engine = undefined;
    }
    if (!doc || !page || !engine) {
      showToast(translate("updates.unreadable"), "error");
      return;
    }
    const perPx = page.size.width / width;
    const rect = {
      origin: { x: Math.min(d.x0, d.x1) * perPx, y: Math.min(d.y0, d.y1) * perPx },
      size: { width: Math.abs(d.x1 - d.x0) * perPx, height: Math.abs(d.y1 - d.y0) * perPx },
    };
    if (rect.size.width < 4 || rect.size.height < 4) return;
    try {
      const scale = snapshotScale(rect.size.width, rect.size.height);
      const result = (await taskPromise(
        engine.renderPageRect(doc, page, rect, { scaleFactor: scale, withAnnotations: true, withForms: true, imageType: "image/png" }),
      )) as unknown;
      const png = result instanceof Blob ? result : null;
      if (!png || png.size === 0) {
        showToast(translate("updates.imageFailed"), "error");
        return;
      }
      const bitmap = await createImageBitmap(png);
      rememberSnapshot({ width: bitmap.width, height: bitmap.height, pxPerPt: scale });
      bitmap.close();
      await platform.copyImage(png);
      endSnapshot(documentId);
      showToast(translate("updates.snapshotCopied"), "success");
    } catch (failure) {
      showToast(translate("updates.snapshotFailed", { error: failure instanceof Error ? failure.message : String(failure) }), "error");
    }
  };

  const box = drag && {
    left: Math.min(drag.x0, drag.x1),
    top: Math.min(drag.y0, drag.y1),
    width: Math.abs(drag.x1 - drag.x0),
    height: Math.abs(drag.y1 - drag.y0),
  };
  return (
    <div
      ref={layer}
      className="tv-snapshot-layer"
      data-testid="snapshot-layer"
      onPointerDown={(event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        event.currentTarget.setPointerCapture?.(event.pointerId);
        const p = at(event);
        setDrag({ x0: p.x, y0: p.y, x1: p.x, y1: p.y });
      }}
      onPointerMove={(event) => {
        if (!drag) return;
        const p = at(event);
        setDrag({ ...drag, x1: p.x, y1: p.y });
      }}
      onPointerUp={(event) => {
        if (!drag) return;
        const p = at(event);
        const done = { ...drag, x1: p.x, y1: p.y };
        setDrag(null);
        void finish(done);
      }}
    >
      {box && <div className="tv-snapshot-rect" style={box} />}
    </div>
  );
}
