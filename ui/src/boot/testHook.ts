// For the end-to-end tests only (present when the page is driven by WebDriver): records, from the
// first moment of the page, every address the page asks for (fetch, XHR, workers, elements with a
// source, and the browser's resource entries, which WebKit gives for http(s) loads only) and every
// security-policy violation; offers the in-page OCR engine and the adapter's IPC route.
import type { createOcrWorker } from "../ocr/ocrWorker";
import { createInvoker, type Invoker } from "../platform/invoke";

interface Violation {
  blockedURI: string;
  directive: string;
}

interface TestHook {
  resources(): string[];
  violations(): Violation[];
  createOcrWorker: typeof createOcrWorker;
  // The adapter's own route to the shell, for commands the adapter has no operation for (test commands).
  invoker: Invoker;
}

declare global {
  interface Window {
    __tvTest?: TestHook;
  }
}

function install(): void {
  const seen = new Set<string>([location.href]);
  const violations: Violation[] = [];
  const note = (address: unknown) => {
    if (address === undefined || address === null || address === "") return;
    try {
      seen.add(new URL(address instanceof Request ? address.url : String(address), location.href).href);
    } catch {
      seen.add(String(address));
    }
  };

  const fetch0 = window.fetch.bind(window);
  window.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    note(input instanceof URL ? input.href : input);
    return fetch0(input, init);
  };
  const open0 = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function (this: XMLHttpRequest, method: string, url: string | URL, ...rest: unknown[]) {
    note(url);
    return (open0 as (...args: unknown[]) => void).call(this, method, url, ...rest);
  } as typeof XMLHttpRequest.prototype.open;
  const Worker0 = window.Worker;
  window.Worker = class extends Worker0 {
    constructor(url: string | URL, options?: WorkerOptions) {
      note(url);
      super(url, options);
    }
  };

  const noteElement = (node: Node) => {
    if (!(node instanceof Element)) return;
    for (const attribute of ["src", "href", "data", "poster"]) {
      const value = node.getAttribute(attribute);
      if (value && !value.startsWith("#")) note(value);
    }
  };
  document.querySelectorAll("[src],[href]").forEach(noteElement);
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes") noteElement(record.target);
      record.addedNodes.forEach((node) => {
        noteElement(node);
        if (node instanceof Element) node.querySelectorAll("[src],[href]").forEach(noteElement);
      });
    }
  }).observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ["src", "href", "data", "poster"] });

  const record = (list: PerformanceEntryList) => list.forEach((entry) => note(entry.name));
  record(performance.getEntriesByType("resource"));
  new PerformanceObserver((entries) => record(entries.getEntries())).observe({ type: "resource", buffered: true });

  document.addEventListener("securitypolicyviolation", (event) => {
    violations.push({ blockedURI: event.blockedURI, directive: event.effectiveDirective });
  });

  window.__tvTest = {
    resources: () => [...seen],
    violations: () => [...violations],
    invoker: createInvoker(),
    createOcrWorker: async (language) => (await import("../ocr/ocrWorker")).createOcrWorker(language),
  };
}

if (typeof navigator !== "undefined" && navigator.webdriver === true) install();
