import { describe, expect, test, vi } from "vitest";
import { NativeError } from "./errors";
import { createInvoker, optionHeader, type InvokeTransport } from "./invoke";

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: unknown;
}

function fakeTransport(respond: (sent: Sent) => Response) {
  const sent: Sent[] = [];
  const transport: InvokeTransport = {
    invokeKey: () => "k".repeat(64),
    fetch: vi.fn(async (url: string, init: RequestInit) => {
      const entry = { url, method: String(init.method), headers: init.headers as Record<string, string>, body: init.body };
      sent.push(entry);
      return respond(entry);
    }),
  };
  return { transport, sent };
}

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status, headers: { "Content-Type": "application/json" } });
const bytes = (data: Uint8Array, status = 200) => new Response(data.slice().buffer, { status, headers: { "Content-Type": "application/octet-stream" } });

describe("the invoke wrapper", () => {
  test("a JSON call: POST to /ipc/ + the encoded name with the key and JSON body", async () => {
    const { transport, sent } = fakeTransport(() => json({ ok: 1 }));
    const answer = await createInvoker(transport).call("plugin:dialog|open", { options: { multiple: true } });
    expect(answer).toEqual({ ok: 1 });
    expect(sent[0]).toEqual({
      url: "/ipc/plugin%3Adialog%7Copen",
      method: "POST",
      headers: { "Content-Type": "application/json", "x-invoke-key": "k".repeat(64) },
      body: '{"options":{"multiple":true}}',
    });
  });

  test("a raw call sends octet-stream bytes with its option headers", async () => {
    const { transport, sent } = fakeTransport(() => json(null));
    const header = optionHeader({ targetPath: "/tmp/ä b.pdf" });
    await createInvoker(transport).callRaw("save_pdf", new Uint8Array([37, 80, 68, 70]), { "x-save-options": header });
    expect(sent[0].headers["Content-Type"]).toBe("application/octet-stream");
    expect(sent[0].headers["x-save-options"]).toBe(encodeURIComponent('{"targetPath":"/tmp/ä b.pdf"}'));
    expect(Array.from(sent[0].body as Uint8Array)).toEqual([37, 80, 68, 70]);
  });

  test("a Blob body becomes an ArrayBuffer before it is sent", async () => {
    const { transport, sent } = fakeTransport(() => json(null));
    await createInvoker(transport).callRaw("clipboard_set_image", new Blob([new Uint8Array([1, 2, 3])]));
    expect(Object.prototype.toString.call(sent[0].body)).toBe("[object ArrayBuffer]");
    expect(Array.from(new Uint8Array(sent[0].body as ArrayBuffer))).toEqual([1, 2, 3]);
  });

  test.each([
    ["JSON null", () => json(null), null],
    ["a JSON list", () => json(["a"]), ["a"]],
    ["bytes", () => bytes(new Uint8Array([9, 8])), new Uint8Array([9, 8])],
    ["an empty byte answer", () => bytes(new Uint8Array(0)), null],
  ])("answers by Content-Type: %s", async (_, respond, expected) => {
    const { transport } = fakeTransport(respond);
    expect(await createInvoker(transport).call("x")).toEqual(expected);
  });

  test.each([
    ["an error payload", () => json({ code: "not_found", message: "見つかりません: a", messageKey: "native.error.notFound", messageParams: {} }, 400), "not_found", "native.error.notFound"],
    ["the shell's 403", () => json("forbidden", 403), "general", undefined],
    ["an unknown command", () => json("command nope not found", 400), "general", undefined],
    ["503 while starting", () => json("the application is still starting", 503), "general", undefined],
    ["a failure without a body", () => new Response("", { status: 500 }), "general", undefined],
  ])("a non-2xx answer rejects with a NativeError: %s", async (_, respond, code, key) => {
    const { transport } = fakeTransport(respond);
    const failure = await createInvoker(transport).call("x").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(NativeError);
    expect((failure as NativeError).code).toBe(code);
    expect((failure as NativeError).messageKey).toBe(key);
  });

  // A body in pieces with an announced length, as the shell answers large bytes.
  const pieces = (chunks: number[][], length: number) =>
    new Response(
      new ReadableStream({
        start(controller) {
          chunks.forEach((c) => controller.enqueue(new Uint8Array(c)));
          controller.close();
        },
      }),
      { headers: { "Content-Type": "application/octet-stream", "Content-Length": String(length) } },
    );

  test("bytes in pieces are joined into one buffer of the announced length", async () => {
    const { transport } = fakeTransport(() => pieces([[1, 2], [3], [4, 5, 6]], 6));
    const answer = (await createInvoker(transport).call("x")) as Uint8Array;
    expect([...answer]).toEqual([1, 2, 3, 4, 5, 6]);
    expect(answer.buffer.byteLength).toBe(6);
  });

  test.each([
    ["shorter than announced", [[1, 2], [3]], 4],
    ["longer than announced", [[1, 2], [3, 4, 5]], 4],
  ])("an answer %s is refused", async (_, chunks, length) => {
    const { transport } = fakeTransport(() => pieces(chunks, length));
    await expect(createInvoker(transport).call("x")).rejects.toBeInstanceOf(NativeError);
  });

  test("a network failure rejects with a NativeError", async () => {
    const transport: InvokeTransport = { invokeKey: () => undefined, fetch: () => Promise.reject(new TypeError("Load failed")) };
    const failure = await createInvoker(transport).call("x").catch((e: unknown) => e);
    expect(failure).toMatchObject({ code: "general", message: "Load failed" });
  });
});
