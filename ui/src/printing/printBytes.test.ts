import { afterEach, expect, test, vi } from "vitest";
import { printPdfBytes } from "./printBytes";

afterEach(() => vi.restoreAllMocks());

test("the desktop hands the bytes to the shell's print dialog", async () => {
  const openPrintPreview = vi.fn(async () => undefined);
  await printPdfBytes({ kind: "desktop", openPrintPreview }, new Uint8Array([1, 2]));
  expect(openPrintPreview).toHaveBeenCalledWith(new Uint8Array([1, 2]));
});

test("the preview prints through one hidden frame and revokes the previous address", async () => {
  let n = 0;
  const created: string[] = [];
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
    const url = `blob:tv/${++n}`;
    created.push(url);
    return url;
  });
  const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => undefined);
  const platform = { kind: "browser" as const, openPrintPreview: vi.fn() };
  const printOnce = async () => {
    const done = printPdfBytes(platform, new Uint8Array([1]));
    const frame = document.querySelector("iframe")!;
    const print = vi.fn();
    Object.defineProperty(frame, "contentWindow", { configurable: true, value: { focus: vi.fn(), print } });
    Object.defineProperty(frame, "src", { configurable: true, get: () => created.at(-1), set: () => undefined });
    frame.onload?.(new Event("load"));
    await done;
    return print;
  };
  expect(await printOnce()).toHaveBeenCalledOnce();
  expect(revoke).not.toHaveBeenCalled();
  await printOnce();
  expect(revoke).toHaveBeenCalledWith("blob:tv/1");
  expect(document.querySelectorAll("iframe")).toHaveLength(1);
  expect(document.querySelector("iframe")!.style.display).toBe("none");
  expect(platform.openPrintPreview).not.toHaveBeenCalled();
});
