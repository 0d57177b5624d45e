// For the end-to-end tests only (present when the page is driven by WebDriver): records, from the
// first moment of the page, every resource the page loads and every security-policy violation, and
// offers the in-page OCR engine and the adapter's IPC route.
import type { createOcrWorker } from "../ocr/ocrWorker";
import { createInvoker, type Invoker } from "../platform/invoke";

interface TestHook {
  resources(): string[];
  violations(): { blockedURI: string; directive: string }[];
  createOcrWorker: typeof createOcrWorker;
  // The adapter's own route to the shell, for commands the adapter has no operation for (test commands).
  invoker: Invoker;
}

declare global {
  interface Window {
    __tvTest?: TestHook;
  }
}

if (typeof navigator !== "undefined" && navigator.webdriver === true) {
  const resources: string[] = [];
  const violations: { blockedURI: string; directive: string }[] = [];
  const record = (list: PerformanceEntryList) => {
    for (const entry of list) resources.push(entry.name);
  };
  record(performance.getEntriesByType("resource"));
  new PerformanceObserver((entries) => record(entries.getEntries())).observe({ type: "resource", buffered: false });
  document.addEventListener("securitypolicyviolation", (event) => {
    violations.push({ blockedURI: event.blockedURI, directive: event.effectiveDirective });
  });
  window.__tvTest = {
    resources: () => [...resources, location.href],
    violations: () => [...violations],
    invoker: createInvoker(),
    createOcrWorker: async (language) => (await import("../ocr/ocrWorker")).createOcrWorker(language),
  };
}
