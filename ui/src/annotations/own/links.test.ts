// The back end's table of web links (test-data/web-links.json) against the browser's own reading.
import { describe, expect, it } from "vitest";
import shared from "../../../../test-data/web-links.json";
import { safeWebAddress } from "./links";

interface WebLinkCase {
  in: string;
  out?: string;
  error?: string;
  whatwg?: string;
}

const cases: WebLinkCase[] = shared.cases;

function whatwgHref(text: string): string | null {
  try {
    return new URL(text).href;
  } catch {
    return null;
  }
}

describe("web links shared with the back end", () => {
  it.each(cases.filter((c) => c.out !== undefined && c.whatwg === undefined))("$in is opened as the browser reads it", (c) => {
    expect(whatwgHref(c.in)).toBe(c.out);
    // The front end checks the normalised text again before it asks the back end to open it.
    expect(safeWebAddress(c.out!)).toBe(c.out);
  });

  it.each(cases.filter((c) => c.out !== undefined && c.whatwg !== undefined))("$in differs from the browser only in its encoding", (c) => {
    expect(whatwgHref(c.in)).toBe(c.whatwg);
    expect(whatwgHref(c.out!)).toBe(c.whatwg);
  });

  it.each(cases.filter((c) => c.error !== undefined && c.whatwg !== undefined))("$in is refused where the browser reads another address", (c) => {
    expect(whatwgHref(c.in)).toBe(c.whatwg);
  });

  it.each(cases.filter((c) => c.error !== undefined && c.whatwg === undefined))("$in is refused as the browser refuses it", (c) => {
    const href = whatwgHref(c.in);
    if (href !== null) expect(new URL(href).protocol).not.toMatch(/^https?:$/);
  });
});
