// Printing PDF bytes. The desktop shell opens its own print dialog for them (the web view cannot be
// relied on to print a PDF shown in a frame); the preview in an ordinary browser prints through one
// hidden frame.
import { translate } from "../i18n/i18n";
import type { PlatformAdapter } from "../platform/types";

let frame: HTMLIFrameElement | null = null;
let lastUrl: string | null = null;

function hiddenFrame(): HTMLIFrameElement {
  if (frame && frame.isConnected) return frame;
  frame = document.createElement("iframe");
  frame.title = translate("support.common.printDocument");
  frame.style.position = "absolute";
  frame.style.display = "none";
  document.body.appendChild(frame);
  return frame;
}

function printInFrame(bytes: Uint8Array): Promise<void> {
  const target = hiddenFrame();
  if (lastUrl) URL.revokeObjectURL(lastUrl);
  const url = URL.createObjectURL(new Blob([bytes.slice().buffer], { type: "application/pdf" }));
  lastUrl = url;
  return new Promise((resolve, reject) => {
    target.onload = () => {
      if (target.src !== url) return;
      try {
        target.contentWindow?.focus();
        target.contentWindow?.print();
        resolve();
      } catch (failure) {
        reject(failure);
      }
    };
    target.src = url;
  });
}

// Settles once the print dialog has been opened.
export function printPdfBytes(platform: Pick<PlatformAdapter, "kind" | "openPrintPreview">, bytes: Uint8Array): Promise<void> {
  if (platform.kind === "desktop") return platform.openPrintPreview(bytes);
  return printInFrame(bytes);
}
