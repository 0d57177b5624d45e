// The one route to the shell: every command and shell operation is a POST to tv://localhost/ipc/<name>
// carrying the per-process invoke key. JSON arguments travel as application/json; raw bodies as
// application/octet-stream (the shell reads anything else as JSON text). Answers come back by
// Content-Type: JSON (null included) or bytes, an empty byte answer meaning none.
import { toNativeError } from "./errors";

export type RawBody = ArrayBuffer | Uint8Array | Blob;

export interface InvokeTransport {
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  invokeKey: () => string | undefined;
}

export const browserTransport: InvokeTransport = {
  fetch: (input, init) => fetch(input, init),
  invokeKey: () => window.__tvInvokeKey,
};

// The value of an option header: the percent-encoded JSON of the options.
export function optionHeader(options: unknown): string {
  return encodeURIComponent(JSON.stringify(options));
}

// WebKitGTK 2.50 crashes when a request body is a Blob or File: send their bytes instead.
async function rawBodyOf(body: RawBody): Promise<ArrayBuffer | Uint8Array> {
  if (typeof Blob !== "undefined" && body instanceof Blob) return readBlob(body);
  return body as ArrayBuffer | Uint8Array;
}

function readBlob(blob: Blob): Promise<ArrayBuffer> {
  if (typeof blob.arrayBuffer === "function") return blob.arrayBuffer();
  // Older engines without Blob.arrayBuffer.
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

export type Answer = unknown;

async function readAnswer(response: Response): Promise<Answer> {
  const type = (response.headers.get("Content-Type") ?? "").toLowerCase();
  if (type.startsWith("application/json")) {
    const text = await response.text();
    return text === "" ? null : JSON.parse(text);
  }
  const bytes = await bytesOf(response);
  return bytes.byteLength === 0 ? null : bytes;
}

// A binary answer read piece by piece into one buffer of its announced length: no second whole copy
// of a large answer stays behind in the engine until the collector runs. An answer that ends before or
// runs past that length is refused. Without a length, the answer is read whole.
async function bytesOf(response: Response): Promise<Uint8Array> {
  const announced = response.headers.get("Content-Length");
  const size = announced === null ? NaN : Number(announced);
  if (!response.body || !Number.isSafeInteger(size) || size < 0) return new Uint8Array(await response.arrayBuffer());
  const reader = response.body.getReader();
  const out = new Uint8Array(size);
  let used = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (used + value.byteLength > size) throw new Error("the answer is longer than announced");
    out.set(value, used);
    used += value.byteLength;
  }
  if (used !== size) throw new Error("the answer ended early");
  return out;
}

export interface Invoker {
  // A command or shell operation with JSON arguments.
  call<T = unknown>(name: string, args?: unknown): Promise<T>;
  // A command with raw bytes as its body and optional option headers (already encoded values).
  callRaw<T = unknown>(name: string, body: RawBody, headers?: Record<string, string>): Promise<T>;
}

export function createInvoker(transport: InvokeTransport = browserTransport): Invoker {
  async function send(name: string, body: BodyInit, headers: Record<string, string>): Promise<unknown> {
    const key = transport.invokeKey();
    const all: Record<string, string> = { ...headers };
    if (key !== undefined) all["x-invoke-key"] = key;
    let response: Response;
    try {
      response = await transport.fetch("/ipc/" + encodeURIComponent(name), { method: "POST", headers: all, body });
    } catch (failure) {
      throw toNativeError(failure);
    }
    let answer: Answer;
    try {
      answer = await readAnswer(response);
    } catch (failure) {
      throw toNativeError(response.ok ? failure : `${name}: ${response.status}`);
    }
    if (!response.ok) throw toNativeError(answer ?? `${name}: ${response.status}`);
    return answer;
  }
  return {
    call: async <T>(name: string, args?: unknown) =>
      (await send(name, JSON.stringify(args ?? {}), { "Content-Type": "application/json" })) as T,
    callRaw: async <T>(name: string, body: RawBody, headers: Record<string, string> = {}) => {
      const bytes = await rawBodyOf(body);
      return (await send(name, bytes as BodyInit, { ...headers, "Content-Type": "application/octet-stream" })) as T;
    },
  };
}
