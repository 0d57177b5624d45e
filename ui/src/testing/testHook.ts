// For the end-to-end tests only (present when the page is driven by WebDriver): records, from the
// first moment of the page, every resource the page loads and every security-policy violation, and
// offers the in-page OCR engine.
import type { createOcrWorker } from "../ocr/ocrWorker";

interface TestHook {
  resources(): string[];
  violations(): { blockedURI: string; directive: string }[];
  createOcrWorker: typeof createOcrWorker;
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
    createOcrWorker: async (language) => (await import("../ocr/ocrWorker")).createOcrWorker(language),
  };
}
