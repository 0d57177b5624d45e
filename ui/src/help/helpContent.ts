// The help centre's content: the manual's sections, the questions, the site's addresses, the search
// over both, and the library notices turned into blocks that are drawn as plain elements.

export interface ManualSection {
  id: string;
  title: string;
  items: readonly string[];
}

export interface FaqEntry {
  id: string;
  question: string;
  answer: string;
}

export const MANUAL_SECTIONS: readonly ManualSection[] = [
  {
    id: "open",
    title: "support.manual.open.title",
    items: ["support.manual.open.pick", "support.manual.open.explorer", "support.manual.open.tabs", "company038.helpTabs", "shortcuts.manual", "windows.manual.split", "support.manual.open.password"],
  },
  {
    id: "view",
    title: "support.manual.view.title",
    items: ["support.manual.view.zoom", "support.manual.view.fit", "support.manual.view.panel", "support.manual.view.search", "updates.pointer", "updates.snapshot"],
  },
  {
    id: "annotate",
    title: "support.manual.annotate.title",
    items: [
      "support.manual.annotate.tools",
      "support.manual.annotate.select",
      "support.manual.annotate.bubble",
      "support.manual.annotate.lines",
      "support.manual.annotate.polygon",
      "support.manual.annotate.pasteWindows",
      "support.manual.annotate.signature",
      "support.manual.annotate.text",
      "support.manual.annotate.redact",
      "updates.stickyHint",
      "updates.linkHint",
      "updates.gridNotice",
      "company038.helpMeasure",
    ],
  },
  {
    id: "pages",
    title: "support.manual.pages.title",
    items: ["support.manual.pages.organize", "support.manual.pages.merge", "support.manual.pages.labels", "support.manual.pages.apply", "company038.helpPages"],
  },
  { id: "save", title: "support.manual.save.title", items: ["support.manual.save.keys", "support.manual.save.history", "support.manual.save.scale", "company038.helpPrint"] },
  { id: "ocr", title: "support.manual.ocr.title", items: ["support.manual.ocr.windows", "support.manual.ocr.local"] },
  {
    id: "desk",
    title: "support.manual.desk.title",
    items: ["support.manual.desk.folder", "support.manual.desk.bundle", "support.manual.desk.windows", "updates.scanSetup", "updates.scanMoveNotice"],
  },
];

export const FAQ_ENTRIES: readonly FaqEntry[] = [
  { id: "history", question: "support.faq.history.q", answer: "support.faq.history.a" },
  { id: "conflict", question: "support.faq.conflict.q", answer: "support.faq.conflict.a" },
  { id: "search", question: "support.faq.search.q", answer: "support.faq.search.windows" },
  { id: "ocr", question: "support.faq.ocr.q", answer: "support.faq.ocr.windows" },
  { id: "docuworks", question: "support.faq.docuworks.q", answer: "support.faq.docuworks.windows" },
  { id: "signature", question: "support.faq.signature.q", answer: "support.faq.signature.a" },
  { id: "redact", question: "support.faq.redact.q", answer: "support.faq.redact.a" },
  { id: "update", question: "support.faq.update.q", answer: "support.faq.update.a" },
  { id: "network", question: "support.faq.network.q", answer: "support.faq.network.a" },
  { id: "contact", question: "support.faq.contact.q", answer: "support.faq.contact.a" },
];

type Translate = (key: string) => string;

export interface ShownSection {
  id: string;
  title: string;
  items: string[];
}

const contains = (text: string, query: string) => text.toLocaleLowerCase().includes(query);

/** The manual as shown for a search text: a section whose title matches keeps every item. */
export function searchManual(t: Translate, query: string, sections: readonly ManualSection[] = MANUAL_SECTIONS): ShownSection[] {
  const q = query.trim().toLocaleLowerCase();
  const out: ShownSection[] = [];
  for (const section of sections) {
    const title = t(section.title);
    const items = section.items.map(t);
    const kept = q === "" || contains(title, q) ? items : items.filter((item) => contains(item, q));
    if (kept.length > 0) out.push({ id: section.id, title, items: kept });
  }
  return out;
}

export interface ShownEntry {
  id: string;
  question: string;
  answer: string;
}

export function searchFaq(t: Translate, query: string, entries: readonly FaqEntry[] = FAQ_ENTRIES): ShownEntry[] {
  const q = query.trim().toLocaleLowerCase();
  return entries
    .map((e) => ({ id: e.id, question: t(e.question), answer: t(e.answer) }))
    .filter((e) => q === "" || contains(e.question, q) || contains(e.answer, q));
}

/** Matches counted for the tabs: the manual's shown items, the questions shown. */
export function manualMatches(sections: readonly ShownSection[]): number {
  return sections.reduce((n, s) => n + s.items.length, 0);
}

// The product site's origin comes from the shell's own setting (the same host its policy allows).
export const SITE_ORIGIN = `https://${typeof __TV_SITE_HOST__ === "string" ? __TV_SITE_HOST__ : "tavlendo.app"}`;
export const COMPANY_NAME = "Tavlendo";

const tracked = (origin: string, lang: string, content: string) => `${origin}/${lang}?utm_source=tavlendo&utm_medium=app&utm_content=${content}`;

export function siteUrls(lang: string, origin: string = SITE_ORIGIN) {
  return {
    site: tracked(origin, lang, "help_site"),
    contact: `${tracked(origin, lang, "help_contact")}#contact`,
    reportPage: `${tracked(origin, lang, "bug_report")}#contact`,
    reportEndpoint: `${origin}/api/tavlendo/report`,
    terms: `${origin}/${lang}/tavlendo/terms`,
    privacy: `${origin}/${lang}/tavlendo/privacy`,
  };
}

export function siteHost(origin: string = SITE_ORIGIN): string {
  return origin.replace(/^https:\/\//, "").replace(/^www\./, "");
}

export type NoticeBlock = { kind: "heading"; level: number; text: string } | { kind: "paragraph"; text: string } | { kind: "table"; rows: string[][] };

const GENERATOR_MARK = "notices.mjs";

/** The notices document as blocks: headings, tables (separator rows dropped) and paragraphs. */
export function parseNotices(text: string): NoticeBlock[] {
  const blocks: NoticeBlock[] = [];
  let table: string[][] | null = null;
  let paragraph: string[] = [];
  const flushParagraph = () => {
    if (paragraph.length > 0) blocks.push({ kind: "paragraph", text: paragraph.join("\n") });
    paragraph = [];
  };
  const flushTable = () => {
    if (table && table.length > 0) blocks.push({ kind: "table", rows: table });
    table = null;
  };
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trimEnd();
    if (line.includes(GENERATOR_MARK)) continue;
    const heading = /^(#{1,6})\s+(.*)$/.exec(line);
    if (line.startsWith("|")) {
      flushParagraph();
      const cells = line.replace(/^\|/, "").replace(/\|$/, "").split("|").map((c) => c.trim().replace(/`/g, ""));
      if (cells.every((c) => /^:?-{2,}:?$/.test(c))) continue;
      table ??= [];
      table.push(cells);
      continue;
    }
    flushTable();
    if (heading) {
      flushParagraph();
      blocks.push({ kind: "heading", level: heading[1].length, text: heading[2].replace(/`/g, "") });
    } else if (line.trim() === "") {
      flushParagraph();
    } else {
      paragraph.push(line.replace(/`/g, ""));
    }
  }
  flushParagraph();
  flushTable();
  return blocks;
}
