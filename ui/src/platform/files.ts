// Pure helpers of the adapter: file name endings, default save paths, drop filtering, and the
// length-prefixed bodies of take_handoff and append_ocr_text.

export const IMAGE_EXTENSIONS = ["jpeg", "jfif", "tiff", "webp", "heic", "heif", "jpg", "jpe", "png", "tif", "bmp", "gif", "dib"];

export function extensionOf(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot + 1).toLowerCase();
}

// `path` with ".<ext>" appended unless it already ends so (letter case ignored).
export function withExtension(path: string, ext: string): string {
  return path.toLowerCase().endsWith("." + ext.toLowerCase()) ? path : `${path}.${ext}`;
}

// The default path of a save dialog: folder and name joined with a backslash, or with "/" when the
// folder is written with forward slashes (beginning with "/" or with a drive letter, colon and "/");
// trailing separators of the folder are cut.
export function joinDefaultPath(folder: string | null | undefined, name: string): string {
  if (!folder) return name;
  const forward = folder.startsWith("/") || /^[A-Za-z]:\//.test(folder);
  const trimmed = folder.replace(/[\\/]+$/, "");
  return `${trimmed}${forward ? "/" : "\\"}${name}`;
}

// Dropped paths the program opens: PDF, DocuWorks and the supported images.
export function isOpenablePath(path: string): boolean {
  const ext = extensionOf(path);
  return ext === "pdf" || ext === "xdw" || ext === "xbd" || IMAGE_EXTENSIONS.includes(ext);
}

export interface Handoff {
  meta: unknown;
  bytes: Uint8Array | null;
}

// [u32 little-endian N][N bytes of JSON meta][document bytes]; anything shorter is no hand-off.
export function splitHandoff(answer: Uint8Array | null): Handoff | null {
  if (!answer || answer.byteLength < 4) return null;
  const view = new DataView(answer.buffer, answer.byteOffset, answer.byteLength);
  const length = view.getUint32(0, true);
  if (4 + length > answer.byteLength) return null;
  const meta: unknown = JSON.parse(new TextDecoder().decode(answer.subarray(4, 4 + length)));
  const rest = answer.subarray(4 + length);
  return { meta, bytes: rest.byteLength > 0 ? rest : null };
}

export const OCR_TEXT_LIMIT = 16 * 1024 * 1024;

// [u32 little-endian N][N bytes of the pages' JSON][PDF]
export function buildOcrTextBody(pdf: Uint8Array, pages: unknown): Uint8Array {
  const json = new TextEncoder().encode(JSON.stringify(pages));
  if (json.byteLength > OCR_TEXT_LIMIT) throw new Error("OCR text layer is too large");
  const body = new Uint8Array(4 + json.byteLength + pdf.byteLength);
  new DataView(body.buffer).setUint32(0, json.byteLength, true);
  body.set(json, 4);
  body.set(pdf, 4 + json.byteLength);
  return body;
}
