// Keyboard focus stays visible: no style sheet of the page takes the focus ring away from a control
// unless the same rule hands it to a part inside, and one rule gives every control a ring.
import { describe, expect, test } from "vitest";

const SHEETS = import.meta.glob<string>("../**/*.css", { query: "?raw", import: "default", eager: true });

// A selector list split at its top-level commas (not those inside :where(…) or :not(…)).
function splitSelectors(list: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < list.length; i++) {
    if (list[i] === "(") depth++;
    else if (list[i] === ")") depth--;
    else if (list[i] === "," && depth === 0) {
      parts.push(list.slice(start, i));
      start = i + 1;
    }
  }
  parts.push(list.slice(start));
  return parts.map((s) => s.trim().replace(/\s+/g, " ")).filter(Boolean);
}

interface Rule {
  file: string;
  selectors: string[];
  body: string;
}

function rules(): Rule[] {
  return Object.entries(SHEETS).flatMap(([file, source]) => {
    const text = source.replace(/\/\*[\s\S]*?\*\//g, "");
    return [...text.matchAll(/([^{}]+)\{([^{}]*)\}/g)].map((m) => ({ file, selectors: splitSelectors(m[1]), body: m[2] }));
  });
}

const REMOVES = /(?:^|;)\s*outline\s*:\s*(?:none|0)\s*(?:;|$)/;
const DRAWS = /(?:^|;)\s*outline\s*:\s*(?!none|0\b)[^;]+/;

describe("focus rings", () => {
  test("no rule removes the outline unless a part inside draws it for the same focus", () => {
    const all = rules();
    const removing = all.flatMap((r) => (REMOVES.test(r.body) ? r.selectors.map((s) => ({ file: r.file, selector: s })) : []));
    const handedOn = (selector: string) =>
      selector.includes(":focus-visible") && all.some((r) => DRAWS.test(r.body) && r.selectors.some((s) => s.startsWith(`${selector} `)));
    expect(removing.filter((r) => !handedOn(r.selector))).toEqual([]);
  });

  test("buttons, fields and list items get a ring on keyboard focus", () => {
    const ring = rules().find((r) => DRAWS.test(r.body) && r.selectors.some((s) => s.includes(":focus-visible") && /\bbutton\b/.test(s)));
    expect(ring, "a :focus-visible rule for buttons").toBeDefined();
    const selector = ring!.selectors.join(",");
    for (const control of ["button", "select", "input", "textarea", '[role="option"]', '[role="menuitem"]']) expect(selector).toContain(control);
  });
});
