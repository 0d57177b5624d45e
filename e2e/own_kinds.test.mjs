// The editor's own annotation kinds in the real window: bubbles of each shape, text boxes, sticky
// tags, lines and arrows with scaled heads, polylines, polygons, ellipses and links are drawn, typed
// into, saved, reopened and drawn by their own renderers again; other viewers (pdftoppm) draw them
// from the appearance streams the save wrote.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import {
  clickDialogButton,
  ctrlKey,
  dialogTitle,
  dismissToasts,
  openThroughDialog,
  saveScreenshot,
  selectLine,
  waitFor,
  waitForPage,
  waitForToast,
} from "./lib/documents.mjs";
import { annotateMode, chooseTool } from "./lib/palette.mjs";
import { darkInside, renderFirstPage, savedAnnotations, settledPage } from "./lib/pages.mjs";
import { PAGE, writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };


// A page of the document in the window: its box in viewport pixels and the zoom, once the layout
// has settled (the side panel and the annotation bar move the pages when they appear).
async function pageBox(app, id, pageIndex = 0) {
  return { ...(await settledPage(app, id, pageIndex, PAGE.width)), id, pageIndex };
}

const move = (x, y, duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", x: Math.round(x), y: Math.round(y) });

function pointer(app, actions) {
  return app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]).then(() => app.releaseActions());
}

// Page points to viewport pixels.
const at = (box, x, y) => [box.x + x * box.scale, box.y + y * box.scale];

async function drag(app, page, from, to) {
  const box = await pageBox(app, page.id, page.pageIndex);
  const [x0, y0] = at(box, ...from);
  const [x1, y1] = at(box, ...to);
  await pointer(app, [move(x0, y0), { type: "pointerDown", button: 0 }, move((x0 + x1) / 2, (y0 + y1) / 2), move(x1, y1), { type: "pointerUp", button: 0 }]);
}

async function click(app, page, p) {
  const box = await pageBox(app, page.id, page.pageIndex);
  const [x, y] = at(box, ...p);
  await pointer(app, [move(x, y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
}

// Opens `file` in annotate mode: the document's id and its first page's box.
async function openForAnnotating(app, file) {
  await openThroughDialog(app, [file]);
  const id = await waitForPage(app);
  await annotateMode(app);
  return { id, box: await pageBox(app, id) };
}

// The arrow size of the active line tool, by its place in the size list (0.5, 0.75, 1, 1.5, 2, 3).
async function chooseArrowSize(app, nth) {
  await (await app.findElement('[data-testid="arrow-size"]')).click();
  await (await app.findElement(`[data-testid="arrow-size-list"] [role="option"]:nth-child(${nth})`)).click();
}

function count(app, selector) {
  return app.execute(`return document.querySelectorAll(${JSON.stringify(selector)}).length`);
}

// Types into the focused editor the way an input method does (the driver cannot type Japanese).
async function typeText(app, text) {
  await waitFor(app, `document.activeElement && document.activeElement.isContentEditable`, 10000, "an editor with the focus");
  await app.execute(`document.execCommand("insertText", false, ${JSON.stringify(text)})`);
}

async function escape(app) {
  await app.performActions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
  await app.releaseActions();
}

async function annotationCount(app) {
  return app.execute(`return document.querySelectorAll('.tv-annotation-layer > [data-no-interaction]').length`);
}

async function save(app, name) {
  await ctrlKey(app, "s");
  await waitForToast(app, new RegExp(`^Saved ${name.replace(".", "\\.")}`));
  await dismissToasts(app);
}

describe("own annotation kinds", () => {
  test("each kind is drawn, typed into, saved, reopened and drawn again by its own renderer", async () => {
    const home = tempDir("own-kinds");
    const file = writeTextPdf(path.join(home, "kinds.pdf"), [["Own kinds"], ["Second page"]]);
    const app = await launch({ home, env: EN });
    try {
      const { id, box } = await openForAnnotating(app, file);

      // Bubbles: a dragged one typed into in Japanese, then one of each other shape by a click.
      await chooseTool(app, "bubble:roundRect");
      await drag(app, box, [300, 60], [440, 120]);
      await typeText(app, "日本語の吹き出し");
      await escape(app);

      for (const [shape, p] of [["rect", [40, 130]], ["oval", [220, 130]], ["cloud", [400, 150]]]) {
        await chooseTool(app, `bubble:${shape}`);
        await click(app, box, p);
        await waitFor(app, `document.querySelector('[data-testid="tv-bubble"][data-shape="${shape}"]')`, 10000, `a ${shape} bubble`);
        await typeText(app, shape);
        await escape(app);
      }
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-bubble"]').length === 4`, 10000, "four bubbles");

      // A text box and a sticky tag, each made by a click and typed into.
      await chooseTool(app, "freeText");
      await click(app, box, [60, 300]);
      await typeText(app, "テキストボックス");
      await escape(app);
      await chooseTool(app, "tag");
      await click(app, box, [320, 300]);
      await typeText(app, "付箋メモ");
      await escape(app);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-text"]').length === 2`, 10000, "a text box and a tag");

      // An arrow and a line with heads of size 1.5; the slightly slanted drag snaps to horizontal.
      await chooseTool(app, "lineArrow");
      await chooseArrowSize(app, 4);
      await drag(app, box, [60, 400], [260, 405]);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-own-line"]').length === 1`, 10000, "the arrow drawn by the editor");
      await chooseTool(app, "line");
      await chooseArrowSize(app, 4);
      await drag(app, box, [60, 440], [260, 470]);

      // A polyline finished by a right click (the driver cannot release a right button it pressed, so
      // the context menu event is raised from the page), a polygon closed near its first point.
      await chooseTool(app, "polyline");
      await click(app, box, [320, 400]);
      await click(app, box, [400, 430]);
      await click(app, box, [480, 400]);
      const [rx, ry] = at(await pageBox(app, id), 480, 400);
      const suppressed = await app.execute(
        `const e = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: ${rx}, clientY: ${ry}, button: 2 });
         document.elementFromPoint(${rx}, ${ry}).dispatchEvent(e); return e.defaultPrevented;`,
      );
      assert.equal(suppressed, true, "the context menu is suppressed");
      await waitFor(app, `document.querySelectorAll('.tv-annotation-layer')[0].querySelectorAll(':scope > [data-no-interaction]').length === 9`, 10000, "the polyline finished");
      await chooseTool(app, "polygon");
      await click(app, box, [320, 470]);
      await click(app, box, [440, 470]);
      await click(app, box, [380, 560]);
      await click(app, box, [322, 471]);

      // An ellipse dragged from its centre, another set by two clicks.
      await chooseTool(app, "circle");
      await drag(app, box, [160, 560], [200, 560]);
      await click(app, box, [500, 620]);
      await click(app, box, [500, 640]);

      // A link to the second page.
      await chooseTool(app, "link");
      await drag(app, box, [60, 650], [220, 690]);
      assert.equal(await dialogTitle(app), "Link target");
      const field = await app.findElement(".tv-dialog input");
      assert.equal(await app.execute(`return document.querySelector(".tv-dialog input").value`), "2");
      await field.click();
      await clickDialogButton(app, "OK");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-link"]').length === 1`, 10000, "the link");
      await app.execute(`document.activeElement && document.activeElement.blur()`);
      await waitFor(app, `document.querySelectorAll('.tv-annotation-layer')[0].querySelectorAll(':scope > [data-no-interaction]').length === 13`, 10000, "thirteen annotations");
      await saveScreenshot(app, "own-kinds-drawn.png");

      await save(app, "kinds.pdf");
      const saved = savedAnnotations(file);
      const by = (subtype) => saved.filter((a) => a.subtype === subtype);
      assert.equal(by("/FreeText").length, 6);
      assert.deepEqual(by("/FreeText").map((a) => a.custom.tvBubble).filter(Boolean).sort(), ["cloud", "oval", "rect", "roundRect"]);
      assert.equal(by("/FreeText").filter((a) => a.custom.tvTag === true).length, 1);
      assert.ok(by("/FreeText").every((a) => "tvFont" in a.custom));
      assert.deepEqual(by("/Line").map((a) => a.custom.tvArrow), [1.5, 1.5]);
      assert.equal(by("/PolyLine").length, 1);
      assert.equal(by("/Polygon").length, 1);
      assert.equal(by("/Circle").length, 2);
      const small = by("/Circle").map((a) => Number(a.rect[2]) - Number(a.rect[0])).sort((a, b) => a - b)[0];
      assert.ok(small > 38 && small < 46, `the two-click circle has radius about 20 (rectangle ${small} wide)`);
      assert.equal(by("/Link").length, 1);
      assert.equal(by("/Link")[0].custom.tvLink, true);
      const arrow = by("/Line").find((a) => a.dict["/LE"]);
      assert.ok(arrow, "the arrow keeps its line endings");
      const [, ay0, , ay1] = arrow.dict["/L"];
      assert.equal(ay0, ay1, "the arrow snapped to horizontal");

      // Another viewer draws every kind from the rebuilt appearances.
      const image = renderFirstPage(file, "own-kinds-pdftoppm");
      for (const a of saved) {
        if (a.subtype === "/Link") continue;
        assert.ok(darkInside(image, a.rect) > 0, `${a.subtype} ${JSON.stringify(a.custom)} drawn by pdftoppm`);
      }

      // Reopened, each kind is drawn by its own renderer again.
      await ctrlKey(app, "w");
      await waitFor(app, `window.__tvDocuments().docs.length === 0`);
      await openThroughDialog(app, [file]);
      const again = await waitForPage(app);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-bubble"]').length === 4`, 15000, "four bubbles after reopening");
      assert.equal(await count(app, '[data-testid="tv-text"]'), 2);
      assert.equal(await count(app, '[data-testid="tv-own-line"]'), 1);
      assert.equal(await count(app, '[data-testid="tv-link"]'), 1);
      const texts = await app.execute(`return [...document.querySelectorAll('.tv-bubble-text, .tv-ft span')].map((e) => e.textContent)`);
      for (const t of ["日本語の吹き出し", "テキストボックス", "付箋メモ"]) assert.ok(texts.includes(t), `${t} in ${texts}`);
      await pageBox(app, again);
      await saveScreenshot(app, "own-kinds-reopened.png");
    } finally {
      await saveScreenshot(app, "own-kinds-last.png").catch(() => undefined);
      await app.stop();
    }
  });

  test("an empty text box made by a click goes; a long line near the right edge stops 4 pt before it and wraps", async () => {
    const home = tempDir("own-text");
    const file = writeTextPdf(path.join(home, "text.pdf"), [["Text boxes"]]);
    const app = await launch({ home, env: EN });
    try {
      const { id, box } = await openForAnnotating(app, file);

      await chooseTool(app, "freeText");
      await click(app, box, [100, 200]);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-text"]').length === 1`, 10000, "the new text box");
      await escape(app);
      const started = Date.now();
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-text"]').length === 0`, 5000, "the empty box removed");
      assert.ok(Date.now() - started < 3000, "removed about 0.8 s after it was made");

      // Escape also ended the tool.
      await chooseTool(app, "freeText");
      await click(app, box, [480, 300]);
      await typeText(app, "A long line of text typed near the right edge of the page");
      const now = await pageBox(app, id);
      const size = await waitFor(
        app,
        `(() => { const e = document.querySelector('[data-testid="tv-text"]').getBoundingClientRect();
          return e.height > 30 * ${now.scale} ? { right: (e.right - ${now.x}) / ${now.scale}, h: e.height / ${now.scale} } : null; })()`,
        10000,
        "the box wrapped onto more lines",
      );
      await saveScreenshot(app, "own-kinds-text-wrap.png");
      assert.ok(Math.abs(size.right - (PAGE.width - 4)) < 1.5, `right edge ${size.right} 4 pt before the page's`);

      // A click on the page while typing finishes that box and starts the next one there (below the
      // box's menu, which stays under the grown box).
      await click(app, box, [100, 700]);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-text"]').length === 2 && document.querySelector('[data-testid="tv-text"][data-editing="true"]')`, 10000, "the next box in edit mode");
      await typeText(app, "次の箱");
      await escape(app);
      await waitFor(app, `!document.querySelector('[data-testid="tv-text"][data-editing="true"]')`, 10000, "editing ended");

      await save(app, "text.pdf");
      const texts = savedAnnotations(file).filter((a) => a.subtype === "/FreeText");
      assert.deepEqual(texts.map((a) => a.dict["/Contents"]).sort(), ["u:A long line of text typed near the right edge of the page", "u:次の箱"]);
      const saved = texts.find((a) => a.dict["/Contents"].startsWith("u:A long"));
      const [, y0, x1, y1] = saved.rect.map(Number);
      assert.ok(Math.abs(x1 - (PAGE.width - 4)) < 1.5, `saved rectangle ${saved.rect}`);
      assert.ok(y1 - y0 > 30, `saved rectangle ${saved.rect} holds the wrapped lines`);
    } finally {
      await saveScreenshot(app, "own-kinds-text.png").catch(() => undefined);
      await app.stop();
    }
  });

  test("underlining the same words again puts each new underline 3.5 pt lower", async () => {
    const home = tempDir("own-underline");
    const file = writeTextPdf(path.join(home, "under.pdf"), [["Underline these words"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      // Once from the selection menu, once with the underline tool over the first underline.
      await selectLine(app, id, 0, 0, 9);
      await (await app.findElement('[data-testid="markup-underline"]')).click();
      await waitFor(app, `document.querySelectorAll('.tv-annotation-layer > [data-no-interaction]').length === 1`, 10000, "underline 1");
      await chooseTool(app, "underline");
      for (let i = 1; i < 3; i++) {
        await selectLine(app, id, 0, 0, 9);
        await waitFor(app, `document.querySelectorAll('.tv-annotation-layer > [data-no-interaction]').length >= ${i + 1}`, 10000, `underline ${i + 1}`);
      }
      await save(app, "under.pdf");
      const lines = savedAnnotations(file).filter((a) => a.subtype === "/Underline");
      assert.ok(lines.length >= 3);
      // Each underline of the same words sits 3.5 below the one before.
      const bottoms = lines.map((a) => Math.min(...a.dict["/QuadPoints"].filter((_, i) => i % 2 === 1).map(Number))).sort((a, b) => b - a);
      for (let i = 1; i < bottoms.length; i++) assert.ok(Math.abs(bottoms[i - 1] - bottoms[i] - 3.5) < 0.01, `bottoms ${bottoms}`);
    } finally {
      await saveScreenshot(app, "own-kinds-underline.png").catch(() => undefined);
      await app.stop();
    }
  });

  test("links: a web address opens after the question, an unsafe one is refused, a page link scrolls there", async () => {
    const home = tempDir("own-links");
    const link = (rect, action) => `<< /Type /Annot /Subtype /Link /Rect [${rect}] /Border [0 0 0] ${action} >>`;
    const file = writeTextPdf(path.join(home, "links.pdf"), [["Links"], ["Second page"], ["Third page"]], {
      annots: {
        0: [
          link("72 600 272 640", "/A << /S /URI /URI (https://example.com/docs?q=1) >>"),
          link("72 500 272 540", "/A << /S /URI /URI (javascript:alert\\(1\\)) >>"),
          link("72 400 272 440", "/Dest [@P2 /Fit]"),
          link("72 300 272 340", "/A << /S /Launch /F (calc.exe) >>"),
          "<< /Type /Annot /Subtype /FileAttachment /Rect [400 700 420 720] /Contents (notes.txt) /FS << /Type /Filespec /F (notes.txt) >> >>",
        ],
      },
    });
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-link"]').length === 4`, 15000, "four links");
      // An attachment is drawn from its appearance only; without one, a paperclip with its name.
      await waitFor(app, `document.querySelector('[data-testid="tv-appearance-only"][title="notes.txt"] svg')`, 10000, "the attachment's paperclip");
      const box = await pageBox(app, id);
      const y = (top) => PAGE.height - top + 20;

      await click(app, box, [150, y(640)]);
      assert.equal(await dialogTitle(app), "Open the web page?");
      const message = await app.execute(`return document.querySelector(".tv-dialog").textContent`);
      assert.ok(message.includes("https://example.com/docs?q=1"), message);
      await saveScreenshot(app, "own-kinds-link-question.png");
      await clickDialogButton(app, "Open");
      const log = path.join(app.testDir, "opener.log");
      await waitFor(app, `true`);
      for (let i = 0; i < 100 && !(fs.existsSync(log) && fs.readFileSync(log, "utf8").includes("url:")); i++) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(fs.readFileSync(log, "utf8").trim().split("\n"), ["url:https://example.com/docs?q=1"]);

      await click(app, box, [150, y(540)]);
      await waitForToast(app, /not safe/);
      await click(app, box, [150, y(340)]);
      await waitForToast(app, /cannot be followed/);
      assert.deepEqual(fs.readFileSync(log, "utf8").trim().split("\n"), ["url:https://example.com/docs?q=1"], "nothing else was opened");

      await click(app, box, [150, y(440)]);
      await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "3"`, 10000, "page 3 shown");
    } finally {
      await app.stop();
    }
  });

  test("links: the selection menu's Open asks the same question first and opens nothing before the answer", async () => {
    const home = tempDir("own-links-menu");
    const link = (rect, uri) => `<< /Type /Annot /Subtype /Link /Rect [${rect}] /Border [0 0 0] /A << /S /URI /URI (${uri}) >> >>`;
    const file = writeTextPdf(path.join(home, "menu-links.pdf"), [["Links"]], {
      annots: { 0: [link("72 600 272 640", "http://evil.example/steal?x=1"), link("72 500 272 540", "javascript:alert\\(1\\)")] },
    });
    const app = await launch({ home, env: EN });
    const log = path.join(app.testDir, "opener.log");
    const opened = () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").trim().split("\n").filter(Boolean) : []);
    try {
      const { box } = await openForAnnotating(app, file);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-link"]').length === 2`, 15000, "two links");
      const y = (top) => PAGE.height - top + 20;
      const follow = async (top) => {
        await click(app, box, [150, y(top)]);
        await (await app.findElement('[data-testid="annot-link-follow"]')).click();
      };

      await follow(640);
      assert.equal(await dialogTitle(app), "Open the web page?");
      const message = await app.execute(`return document.querySelector(".tv-dialog").textContent`);
      assert.ok(message.includes("http://evil.example/steal?x=1"), message);
      assert.deepEqual(opened(), [], "nothing opened while the question is open");
      await saveScreenshot(app, "own-kinds-link-menu-question.png");
      await clickDialogButton(app, "Cancel");
      await waitFor(app, `!document.querySelector(".tv-dialog")`, 10000, "the question closed");
      assert.deepEqual(opened(), [], "nothing opened after Cancel");

      await follow(640);
      await dialogTitle(app);
      await clickDialogButton(app, "Open");
      for (let i = 0; i < 100 && opened().length === 0; i++) await new Promise((r) => setTimeout(r, 100));
      assert.deepEqual(opened(), ["url:http://evil.example/steal?x=1"]);

      // An address that is not safe is refused there too.
      // The first link's menu lies over the second: Escape clears the selection first.
      await escape(app);
      await waitFor(app, `!document.querySelector('[data-testid="annot-link-follow"]')`, 10000, "the menu closed");
      await follow(540);
      await waitForToast(app, /not safe/);
      assert.deepEqual(opened(), ["url:http://evil.example/steal?x=1"], "nothing else was opened");
    } finally {
      await app.stop();
    }
  });
});

