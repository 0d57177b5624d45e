// The window's annotation clipboard over the viewer's annotation plug-in: copy, cut, paste and
// duplicate (also between the documents of the window), and images placed as stamps.
import { PdfAnnotationSubtype, uuidV4, type PdfAnnotationObject } from "@embedpdf/models";
import type { AnnotationCapability, AnnotationTransferItem } from "@embedpdf/plugin-annotation";
import { translate } from "../i18n/i18n";
import {
  ClipboardMarker,
  imageRect,
  pasteOffset,
  PASTE_STEP,
  placeCopies,
  prepareImage,
  type ImageCodec,
  type LastSnapshot,
} from "./clipboardLogic";
import { taskPromise } from "../viewer/bridge";

type Scope = ReturnType<AnnotationCapability["forDocument"]>;
type PageSize = { width: number; height: number };

interface Clip {
  items: AnnotationTransferItem[];
  sourceDocumentId: string | null;
  counter: number;
}

const clip: Clip = { items: [], sourceDocumentId: null, counter: 0 };

export const marker = new ClipboardMarker({
  newToken: () => uuidV4(),
  markerText: (count) => translate("updates.clipboardMarker", { count }),
  writeText: (text) => navigator.clipboard.writeText(text),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
});

export function hasClipItems(): boolean {
  return clip.items.length > 0;
}

// The last snapshot's pixel size and scale, so that pasting it back gives it its size on the page.
let lastSnapshot: LastSnapshot | null = null;
export function rememberSnapshot(snapshot: LastSnapshot): void {
  lastSnapshot = snapshot;
}

// The annotations with their context data (an image stamp's bytes), one export per page; a page
// whose export fails gives its annotations alone.
async function withContext(scope: Scope, annotations: PdfAnnotationObject[]): Promise<AnnotationTransferItem[]> {
  const pages = [...new Set(annotations.map((a) => a.pageIndex))];
  const exported = new Map<string, AnnotationTransferItem>();
  for (const pageIndex of pages) {
    try {
      for (const item of await taskPromise(scope.exportAnnotations({ pageIndex }))) exported.set(item.annotation.id, item);
    } catch (failure) {
      console.error("annotation export failed", failure);
    }
  }
  return annotations.map((annotation) => ({ annotation, ctx: exported.get(annotation.id)?.ctx }));
}

function deepCopy<T>(value: T): T {
  return structuredClone(value);
}

function importCopies(scope: Scope, items: AnnotationTransferItem[], pageIndex: number, offset: number, page: PageSize): number {
  const now = new Date();
  const copies = placeCopies(
    items.map((i) => deepCopy(i.annotation)),
    { pageIndex, offset, page, now, newId: () => uuidV4() },
  );
  scope.importAnnotations(copies.map((annotation, i) => ({ annotation, ctx: items[i].ctx ? deepCopy(items[i].ctx) : undefined }) as AnnotationTransferItem));
  if (copies.length === 1) {
    const only = copies[0];
    setTimeout(() => scope.selectAnnotation(only.pageIndex, only.id), 150);
  }
  return copies.length;
}

// Copies (or cuts) the selected annotations of a document; answers how many.
export async function copyAnnotations(annotation: AnnotationCapability, documentId: string, cut: boolean, only?: PdfAnnotationObject[]): Promise<number> {
  const scope = annotation.forDocument(documentId);
  const objects = only ?? scope.getSelectedAnnotations().map((t) => t.object);
  if (objects.length === 0) return 0;
  marker.prepare(objects.length);
  const items = await withContext(scope, objects);
  clip.items = deepCopy(items);
  clip.sourceDocumentId = documentId;
  clip.counter = 0;
  if (cut) {
    const removable = objects.filter((a) => !annotation.isAnnotationStructurallyLocked(a, documentId));
    if (removable.length > 0) scope.deleteAnnotations(removable.map((a) => ({ pageIndex: a.pageIndex, id: a.id })));
  }
  return objects.length;
}

// Pastes the clipboard's annotations onto a page of a document; answers how many.
export function pasteAnnotations(annotation: AnnotationCapability, documentId: string, pageIndex: number, page: PageSize): number {
  if (clip.items.length === 0) return 0;
  const allOnPage = clip.items.every((i) => i.annotation.pageIndex === pageIndex);
  const { offset, counter } = pasteOffset(clip.counter, clip.sourceDocumentId === documentId, allOnPage);
  clip.counter = counter;
  return importCopies(annotation.forDocument(documentId), clip.items, pageIndex, offset, page);
}

// Copies of the annotations 12 pt right and down, on the first one's page.
export async function duplicateAnnotations(annotation: AnnotationCapability, documentId: string, objects: PdfAnnotationObject[], page: PageSize): Promise<number> {
  if (objects.length === 0) return 0;
  const scope = annotation.forDocument(documentId);
  const items = await withContext(scope, objects);
  return importCopies(scope, items, objects[0].pageIndex, PASTE_STEP, page);
}

// The page's own image decoding and drawing.
export const browserCodec: ImageCodec = {
  async decode(image) {
    const bitmap = await createImageBitmap(image, { imageOrientation: "from-image" });
    const size = { width: bitmap.width, height: bitmap.height };
    bitmap.close();
    return size;
  },
  async redraw(image, width, height) {
    const bitmap = await createImageBitmap(image, { imageOrientation: "from-image" });
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("no canvas");
    ctx.drawImage(bitmap, 0, 0, width, height);
    bitmap.close();
    const rgba = ctx.getImageData(0, 0, width, height).data;
    return {
      rgba,
      encode: (type, quality) =>
        new Promise<Blob>((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("no image"))), type, quality)),
    };
  },
};

// Places an image as a stamp centred on a point of a page, and selects it.
export async function placeImage(
  scope: Scope,
  pageIndex: number,
  page: PageSize,
  point: { x: number; y: number },
  image: Blob,
  pxPerPt?: number,
  codec: ImageCodec = browserCodec,
): Promise<string> {
  const prepared = await prepareImage(image, codec);
  // Our own snapshot read back from the system clipboard goes in at the size it had on its page.
  const ours = lastSnapshot !== null && lastSnapshot.width === prepared.width && lastSnapshot.height === prepared.height;
  const rect = imageRect(prepared, point, page, ours ? undefined : pxPerPt, lastSnapshot);
  const id = uuidV4();
  const data = await prepared.data.arrayBuffer();
  scope.createAnnotation(
    pageIndex,
    { id, type: PdfAnnotationSubtype.STAMP, pageIndex, rect, flags: ["print"], created: new Date() } as PdfAnnotationObject,
    { data, mimeType: prepared.mimeType } as never,
  );
  setTimeout(() => scope.selectAnnotation(pageIndex, id), 200);
  return id;
}
