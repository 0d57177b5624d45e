// Creating a signature: drawn on a pad, or cut out of a photo of paper (crop box, rotation, automatic
// crop, background removal strength, placement width). "Save and place" adds it and places it.
import { uuidV4 } from "@embedpdf/models";
import { RotateCw, Scan } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { showToast } from "../dialogs/dialogStore";
import { useT } from "../i18n/i18n";
import {
  approxHeightMm,
  clampPlacementWidth,
  initialCrop,
  normaliseCrop,
  placementWidthFor,
  signatureFromCrop,
  widthLabel,
  type PixelRect,
  type Pixels,
} from "./photo";
import type { InkData, SignatureEntry } from "./signatureStore";

export const PAD_STROKE = "#0b1f5c";
export const PAD_WIDTH = 3;
const PAD_SIZE = { width: 460, height: 160 };
const MAX_PHOTO_SIDE = 1800;
const MAX_RESULT_SIDE = 800;
const THUMB_SIDE = 240;
export const PHOTO_TYPES = "image/png,image/jpeg,image/webp,image/bmp,image/gif";

type Stroke = { x: number; y: number }[];

function canvasOf(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d");
  if (!ctx) throw new Error("no canvas");
  return [canvas, ctx];
}

function pixelsCanvas(p: Pixels, maxSide: number): HTMLCanvasElement {
  const [full, ctx] = canvasOf(p.width, p.height);
  ctx.putImageData(new ImageData(new Uint8ClampedArray(p.data), p.width, p.height), 0, 0);
  const scale = Math.min(1, maxSide / Math.max(p.width, p.height));
  if (scale === 1) return full;
  const [small, sctx] = canvasOf(Math.max(1, Math.round(p.width * scale)), Math.max(1, Math.round(p.height * scale)));
  sctx.drawImage(full, 0, 0, small.width, small.height);
  return small;
}

function pngBytes(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? blob.arrayBuffer().then((b) => resolve(new Uint8Array(b)), reject) : reject(new Error("no image"))), "image/png"),
  );
}

// The drawn strokes cut to their bounds, as a PNG and as ink data.
function drawnSignature(strokes: Stroke[]): SignatureEntry["signature"] {
  const pad = PAD_WIDTH * 2;
  const xs = strokes.flat().map((p) => p.x);
  const ys = strokes.flat().map((p) => p.y);
  const left = Math.max(0, Math.min(...xs) - pad);
  const top = Math.max(0, Math.min(...ys) - pad);
  const width = Math.max(4, Math.min(PAD_SIZE.width, Math.max(...xs) + pad) - left);
  const height = Math.max(4, Math.min(PAD_SIZE.height, Math.max(...ys) + pad) - top);
  const scale = 3;
  const [canvas, ctx] = canvasOf(Math.round(width * scale), Math.round(height * scale));
  ctx.scale(scale, scale);
  ctx.translate(-left, -top);
  strokeAll(ctx, strokes);
  const inkData: InkData = {
    inkList: strokes.map((s) => ({ points: s.map((p) => ({ x: p.x - left, y: p.y - top })) })),
    strokeWidth: PAD_WIDTH,
    strokeColor: PAD_STROKE,
    size: { width, height },
  };
  return { creationType: "draw", inkData, previewDataUrl: canvas.toDataURL("image/png") };
}

function strokeAll(ctx: CanvasRenderingContext2D, strokes: Stroke[]): void {
  ctx.strokeStyle = PAD_STROKE;
  ctx.fillStyle = PAD_STROKE;
  ctx.lineWidth = PAD_WIDTH;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
  for (const s of strokes) {
    ctx.beginPath();
    s.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    if (s.length === 1) ctx.lineTo(s[0].x + 0.1, s[0].y);
    ctx.stroke();
  }
}

async function photoSignature(result: Pixels, widthMm: number): Promise<SignatureEntry["signature"]> {
  const image = pixelsCanvas(result, MAX_RESULT_SIDE);
  const imageData = await pngBytes(image);
  const thumb = pixelsCanvas(result, THUMB_SIDE);
  return {
    creationType: "upload",
    label: widthLabel(widthMm),
    imageMimeType: "image/png",
    imageSize: { width: image.width, height: image.height },
    imageData,
    previewDataUrl: thumb.toDataURL("image/png"),
  };
}

interface Props {
  onSave: (entry: SignatureEntry) => void;
  onCancel: () => void;
  readClipboardImage?: () => Promise<Blob | null>;
}

export function SignatureDialog({ onSave, onCancel, readClipboardImage }: Props) {
  const t = useT();
  const [tab, setTab] = useState<"draw" | "photo">("draw");
  const [strokes, setStrokes] = useState<Stroke[]>([]);
  const [photo, setPhoto] = useState<PhotoState | null>(null);

  const save = async () => {
    try {
      let signature: SignatureEntry["signature"];
      if (tab === "draw") signature = drawnSignature(strokes);
      else if (photo?.result) signature = await photoSignature(photo.result, photo.widthMm);
      else return;
      onSave({ id: uuidV4(), createdAt: new Date().toISOString(), signature });
    } catch (failure) {
      console.error("signature not created", failure);
      showToast(t("viewer.signatureCreateFailed"), "error");
    }
  };

  const ready = tab === "draw" ? strokes.length > 0 : Boolean(photo?.result);
  return (
    <div
      className="tv-dialog-backdrop"
      data-modal=""
      onKeyDown={(e) => {
        if (e.key === "Escape") onCancel();
      }}
    >
      <div className="tv-dialog tv-signature-dialog" role="dialog" aria-modal="true" aria-labelledby="tv-signature-title" data-testid="signature-dialog">
        <h2 id="tv-signature-title">{t("viewer.createSignature")}</h2>
        <div className="tv-tabs" role="tablist">
          <button role="tab" aria-selected={tab === "draw"} className="tv-tab-button" onClick={() => setTab("draw")} data-testid="signature-tab-draw">
            {t("viewer.drawSignature")}
          </button>
          <button role="tab" aria-selected={tab === "photo"} className="tv-tab-button" onClick={() => setTab("photo")} data-testid="signature-tab-photo">
            {t("viewer.photoSignature")}
          </button>
        </div>
        {tab === "draw" ? (
          <DrawPad strokes={strokes} onChange={setStrokes} />
        ) : (
          <PhotoTab state={photo} onChange={setPhoto} readClipboardImage={readClipboardImage} />
        )}
        <div className="tv-dialog-buttons">
          <button className="tv-button" onClick={onCancel}>
            {t("viewer.cancel")}
          </button>
          <button className="tv-button tv-button-primary" disabled={!ready} onClick={() => void save()} data-testid="signature-save">
            {t("viewer.saveAndPlace")}
          </button>
        </div>
      </div>
    </div>
  );
}

function DrawPad({ strokes, onChange }: { strokes: Stroke[]; onChange: (s: Stroke[]) => void }) {
  const t = useT();
  const canvas = useRef<HTMLCanvasElement>(null);
  const current = useRef<Stroke | null>(null);

  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext("2d");
    if (!element || !ctx) return;
    const dpr = window.devicePixelRatio || 1;
    element.width = PAD_SIZE.width * dpr;
    element.height = PAD_SIZE.height * dpr;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, PAD_SIZE.width, PAD_SIZE.height);
    strokeAll(ctx, strokes);
  }, [strokes]);

  const point = (e: ReactPointerEvent<HTMLCanvasElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    return { x: ((e.clientX - box.left) * PAD_SIZE.width) / box.width, y: ((e.clientY - box.top) * PAD_SIZE.height) / box.height };
  };
  return (
    <div className="tv-signature-pad-wrap">
      <p className="tv-muted">{t("viewer.drawSignatureHint")}</p>
      <canvas
        ref={canvas}
        className="tv-signature-pad"
        style={{ width: PAD_SIZE.width, height: PAD_SIZE.height }}
        data-testid="signature-pad"
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.currentTarget.setPointerCapture?.(e.pointerId);
          current.current = [point(e)];
          onChange([...strokes, current.current]);
        }}
        onPointerMove={(e) => {
          if (!current.current) return;
          current.current.push(point(e));
          onChange([...strokes.slice(0, -1), [...current.current]]);
        }}
        onPointerUp={() => {
          current.current = null;
        }}
      />
      <button className="tv-button" onClick={() => onChange([])} disabled={strokes.length === 0}>
        {t("viewer.clear")}
      </button>
    </div>
  );
}

interface PhotoState {
  pixels: Pixels;
  crop: PixelRect;
  strength: number;
  widthMm: number;
  widthTouched: boolean;
  result: Pixels | null;
}

async function decodePhoto(blob: Blob): Promise<Pixels> {
  const bitmap = await createImageBitmap(blob, { imageOrientation: "from-image" });
  const scale = Math.min(1, MAX_PHOTO_SIDE / Math.max(bitmap.width, bitmap.height));
  const width = Math.max(1, Math.round(bitmap.width * scale));
  const height = Math.max(1, Math.round(bitmap.height * scale));
  const [, ctx] = canvasOf(width, height);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, width, height);
  ctx.drawImage(bitmap, 0, 0, width, height);
  bitmap.close();
  const data = ctx.getImageData(0, 0, width, height).data;
  return { width, height, data };
}

function rotateClockwise(p: Pixels): Pixels {
  const out = new Uint8ClampedArray(p.data.length);
  const w = p.height;
  const h = p.width;
  for (let y = 0; y < p.height; y++) {
    for (let x = 0; x < p.width; x++) {
      const from = (y * p.width + x) * 4;
      const to = (x * w + (w - 1 - y)) * 4;
      out[to] = p.data[from];
      out[to + 1] = p.data[from + 1];
      out[to + 2] = p.data[from + 2];
      out[to + 3] = p.data[from + 3];
    }
  }
  return { width: w, height: h, data: out };
}

// A new photo state for pixels, or a state with a new crop or strength: the result follows, and the
// placement width follows it until the user has typed one.
function withResult(s: Omit<PhotoState, "result">): PhotoState {
  const result = signatureFromCrop(s.pixels, s.crop, s.strength / 100);
  const widthMm = !s.widthTouched && result ? placementWidthFor(result.width, result.height) : s.widthMm;
  return { ...s, widthMm, result };
}

function freshPhoto(pixels: Pixels, prev: PhotoState | null): PhotoState {
  const strength = prev?.strength ?? 12;
  return withResult({ pixels, crop: initialCrop(pixels, strength / 100), strength, widthMm: prev?.widthMm ?? 40, widthTouched: prev?.widthTouched ?? false });
}

type DragKind = "new" | "move" | "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw";
const HANDLES: DragKind[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

function PhotoTab({ state, onChange, readClipboardImage }: { state: PhotoState | null; onChange: (s: PhotoState) => void; readClipboardImage?: () => Promise<Blob | null> }) {
  const t = useT();
  const file = useRef<HTMLInputElement>(null);
  const stateRef = useRef(state);
  stateRef.current = state;

  const load = async (blob: Blob) => {
    try {
      onChange(freshPhoto(await decodePhoto(blob), stateRef.current));
    } catch (failure) {
      console.error("photo not decoded", failure);
      showToast(t("viewer.photoUnsupported"), "error");
    }
  };

  // An image pasted while the tab is open.
  useEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const image = [...(event.clipboardData?.files ?? [])].find((f) => f.type.startsWith("image/"));
      if (image) return void load(image);
      void readClipboardImage?.().then((blob) => blob && load(blob), () => showToast(t("viewer.photoUnsupported"), "error"));
    };
    const enable = (event: Event) => event.preventDefault();
    document.addEventListener("paste", onPaste, true);
    document.addEventListener("beforepaste", enable, true);
    return () => {
      document.removeEventListener("paste", onPaste, true);
      document.removeEventListener("beforepaste", enable, true);
    };
  }, [readClipboardImage]);

  const chooser = (
    <input
      ref={file}
      type="file"
      accept={PHOTO_TYPES}
      hidden
      data-testid="signature-photo-input"
      onChange={(e) => {
        const chosen = e.target.files?.[0];
        e.target.value = "";
        if (chosen) void load(chosen);
      }}
    />
  );
  if (!state) {
    return (
      <div className="tv-photo-empty">
        {chooser}
        <button className="tv-button tv-button-primary" onClick={() => file.current?.click()}>
          {t("viewer.choosePhoto")}
        </button>
        <p className="tv-muted">{t("viewer.photoPasteHint")}</p>
      </div>
    );
  }
  const update = (patch: Partial<Omit<PhotoState, "result">>) => onChange(withResult({ ...state, ...patch }));
  return (
    <div className="tv-photo-tab">
      {chooser}
      <CropView state={state} onCrop={(crop) => update({ crop })} />
      <div className="tv-photo-row">
        <button className="tv-button" onClick={() => file.current?.click()}>
          {t("viewer.anotherPhoto")}
        </button>
        <button className="tv-button" title={t("viewer.rotatePhotoHint")} onClick={() => onChange(freshPhoto(rotateClockwise(state.pixels), state))}>
          <RotateCw size={14} aria-hidden="true" /> {t("viewer.rotate")}
        </button>
        <button className="tv-button" onClick={() => update({ crop: initialCrop(state.pixels, state.strength / 100) })} data-testid="signature-autocrop">
          <Scan size={14} aria-hidden="true" /> {t("viewer.autoCrop")}
        </button>
      </div>
      <label className="tv-photo-row">
        {t("viewer.backgroundRemoval")}
        <input type="range" min={2} max={60} value={state.strength} onChange={(e) => update({ strength: Number(e.target.value) })} data-testid="signature-strength" />
      </label>
      <div className="tv-photo-result">
        {state.result ? <ResultPreview result={state.result} /> : <p className="tv-warning">{t("viewer.signatureNotFound")}</p>}
      </div>
      <label className="tv-photo-row">
        {t("viewer.placementWidth")}
        <input
          className="tv-field tv-photo-width"
          type="number"
          min={5}
          max={200}
          step={1}
          value={state.widthMm}
          onChange={(e) => onChange({ ...state, widthMm: clampPlacementWidth(Number(e.target.value)), widthTouched: true })}
          data-testid="signature-width"
        />
        {state.result && <span className="tv-muted">{t("viewer.approxHeight", { height: approxHeightMm(state.widthMm, state.result) })}</span>}
      </label>
    </div>
  );
}

function ResultPreview({ result }: { result: Pixels }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext("2d");
    if (!element || !ctx) return;
    element.width = result.width;
    element.height = result.height;
    ctx.putImageData(new ImageData(new Uint8ClampedArray(result.data), result.width, result.height), 0, 0);
  }, [result]);
  return <canvas ref={canvas} className="tv-checkerboard tv-photo-preview" data-testid="signature-result" />;
}

const VIEW = { width: 440, height: 240 };

function CropView({ state, onCrop }: { state: PhotoState; onCrop: (crop: PixelRect) => void }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const drag = useRef<{ kind: DragKind; x: number; y: number; crop: PixelRect } | null>(null);
  const [live, setLive] = useState<PixelRect | null>(null);
  const { pixels } = state;
  const scale = Math.min(VIEW.width / pixels.width, VIEW.height / pixels.height);
  const shown = useMemo(() => ({ width: Math.round(pixels.width * scale), height: Math.round(pixels.height * scale) }), [pixels, scale]);

  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext("2d");
    if (!element || !ctx) return;
    element.width = pixels.width;
    element.height = pixels.height;
    ctx.putImageData(new ImageData(new Uint8ClampedArray(pixels.data), pixels.width, pixels.height), 0, 0);
  }, [pixels]);

  const crop = live ?? state.crop;
  const toImage = (e: ReactPointerEvent) => {
    const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return { x: (e.clientX - box.left) / scale, y: (e.clientY - box.top) / scale };
  };
  const moved = (kind: DragKind, from: PixelRect, dx: number, dy: number, p: { x: number; y: number }): PixelRect => {
    if (kind === "new") return { x: drag.current!.x, y: drag.current!.y, width: p.x - drag.current!.x, height: p.y - drag.current!.y };
    if (kind === "move") {
      const x = Math.min(Math.max(0, from.x + dx), pixels.width - from.width);
      const y = Math.min(Math.max(0, from.y + dy), pixels.height - from.height);
      return { ...from, x, y };
    }
    let { x, y, width, height } = from;
    if (kind.includes("w")) {
      x += dx;
      width -= dx;
    }
    if (kind.includes("e")) width += dx;
    if (kind.includes("n")) {
      y += dy;
      height -= dy;
    }
    if (kind.includes("s")) height += dy;
    return { x, y, width, height };
  };
  const start = (kind: DragKind) => (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    const surface = (e.currentTarget as HTMLElement).closest(".tv-crop-view") as HTMLElement;
    surface.setPointerCapture?.(e.pointerId);
    const box = surface.getBoundingClientRect();
    const p = { x: (e.clientX - box.left) / scale, y: (e.clientY - box.top) / scale };
    drag.current = { kind, x: p.x, y: p.y, crop: state.crop };
  };
  return (
    <div
      className="tv-crop-view"
      style={{ width: shown.width, height: shown.height }}
      onPointerDown={start("new")}
      onPointerMove={(e) => {
        const d = drag.current;
        if (!d) return;
        const p = toImage(e);
        setLive(normaliseCrop(moved(d.kind, d.crop, p.x - d.x, p.y - d.y, p), pixels.width, pixels.height));
      }}
      onPointerUp={(e) => {
        const d = drag.current;
        drag.current = null;
        if (!d) return;
        const p = toImage(e);
        setLive(null);
        onCrop(normaliseCrop(moved(d.kind, d.crop, p.x - d.x, p.y - d.y, p), pixels.width, pixels.height));
      }}
      data-testid="signature-crop"
    >
      <canvas ref={canvas} style={{ width: shown.width, height: shown.height }} />
      <div
        className="tv-crop-box"
        style={{ left: crop.x * scale, top: crop.y * scale, width: crop.width * scale, height: crop.height * scale }}
        onPointerDown={start("move")}
      >
        {HANDLES.map((h) => (
          <span key={h} className={`tv-crop-handle tv-crop-${h}`} onPointerDown={start(h)} />
        ))}
      </div>
    </div>
  );
}
