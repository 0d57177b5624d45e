// The menu under one selected annotation restyles each kind in the real window at 1366 × 768: every
// control changes the drawn annotation, the change is saved into the file (read back with qpdf and
// drawn by pdftoppm) and drawn again after reopening, and the next annotation of the same tool takes
// the style. The menu stays inside the window and below the text being typed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { clickDialogButton, ctrlKey, dialogTitle, dismissToasts, openThroughDialog, saveScreenshot, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { chooseTool } from "./lib/palette.mjs";
import { darkInside, renderFirstPage, savedAnnotations, settledPage } from "./lib/pages.mjs";
import { PAGE, writeTextPdf } from "./lib/text_pdf.mjs";

const EN = { LANGUAGE: "en_US" };
const SIZE = { width: 1366, height: 768 };
const TYPE = { LINK: 2, FREETEXT: 3, LINE: 4, SQUARE: 5 };

async function pageBox(app, id) {
  return { ...(await settledPage(app, id, 0, PAGE.width)), id };
}

const move = (x, y, duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", x: Math.round(x), y: Math.round(y) });
const pointer = (app, actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]).then(() => app.releaseActions());
const at = (box, x, y) => [box.x + x * box.scale, box.y + y * box.scale];

async function drag(app, id, from, to) {
  const box = await pageBox(app, id);
  const [x0, y0] = at(box, ...from);
  const [x1, y1] = at(box, ...to);
  await pointer(app, [move(x0, y0), { type: "pointerDown", button: 0 }, move((x0 + x1) / 2, (y0 + y1) / 2), move(x1, y1), { type: "pointerUp", button: 0 }]);
}

async function click(app, id, p) {
  const box = await pageBox(app, id);
  const [x, y] = at(box, ...p);
  await pointer(app, [move(x, y), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
}

async function typeText(app, text) {
  await waitFor(app, `document.activeElement && document.activeElement.isContentEditable`, 10000, "an editor with the focus");
  await app.execute(`document.execCommand("insertText", false, ${JSON.stringify(text)})`);
}

async function escape(app) {
  await app.performActions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
  await app.releaseActions();
}

async function list(app, id) {
  return JSON.parse(await app.execute(`return JSON.stringify(window.__tvMarks.list(${JSON.stringify(id)}))`));
}

async function get(app, id, annotId) {
  return JSON.parse(await app.execute(`return window.__tvMarks.get(${JSON.stringify(id)}, ${JSON.stringify(annotId)})`));
}

// The id of the annotation of `type` that was not there before.
async function newest(app, id, type, before) {
  const found = await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).filter((m) => m.type === ${type} && !${JSON.stringify(before)}.includes(m.id)).map((m) => m.id)[0]`, 10000, `a new annotation of type ${type}`);
  return found;
}

async function idsOf(app, id, type) {
  return (await list(app, id)).filter((m) => m.type === type).map((m) => m.id);
}

async function openMenu(app, id, annotId) {
  await app.execute(`window.__tvMarks.tool(${JSON.stringify(id)}, null)`);
  await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(annotId)}])`);
  await waitFor(app, `(() => { const m = document.querySelector('[data-testid="annot-menu"]'); return m && getComputedStyle(m).visibility === "visible"; })()`, 10000, "the menu placed");
}

// Sets a select the way a person's choice does (React listens to the change event).
async function pick(app, testId, value) {
  await app.execute(`const s = document.querySelector('[data-testid="annot-menu"] [data-testid="${testId}"]');
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(s, ${JSON.stringify(String(value))});
    s.dispatchEvent(new Event("change", { bubbles: true }));`);
}

// Clicks a control once it shows (the menu re-renders as the annotation it styles changes).
async function press(app, selector) {
  await waitFor(app, `(() => { const e = document.querySelector(${JSON.stringify(selector)}); if (!e) return false; e.click(); return true; })()`, 10000, `${selector} pressed`);
}

async function until(app, id, annotId, test, what) {
  return waitFor(app, `(() => { const a = JSON.parse(window.__tvMarks.get(${JSON.stringify(id)}, ${JSON.stringify(annotId)}) || "null"); return a && (${test}) ? a : null; })()`, 10000, what);
}

// The menu's box in the window, the bottom of an own text's frame as it shows, and whether every
// control lies inside the menu.
async function menuPlacement(app, annotId = "") {
  return app.execute(`const m = document.querySelector('[data-testid="annot-menu"]').getBoundingClientRect();
    const f = document.querySelector('[data-tv-own-text="${annotId}"]')?.getBoundingClientRect();
    const rows = [...document.querySelectorAll('[data-testid="annot-menu"] button, [data-testid="annot-menu"] select')].map((e) => e.getBoundingClientRect());
    return { left: m.left, right: m.right, top: m.top, bottom: m.bottom, frameBottom: f ? f.bottom : null, width: innerWidth, height: innerHeight,
      controlsInside: rows.every((r) => r.right <= m.right + 0.5 && r.left >= m.left - 0.5) };`);
}

async function save(app, name) {
  await ctrlKey(app, "s");
  await waitForToast(app, new RegExp(`^Saved ${name.replace(".", "\\.")}`));
  await dismissToasts(app);
}

async function reopen(app, file) {
  await ctrlKey(app, "w");
  await waitFor(app, `window.__tvDocuments().docs.length === 0`);
  await openThroughDialog(app, [file]);
  return waitForPage(app);
}

// The page indexes that the links of a file go to (their go-to actions), read with qpdf.
function linkPages(file) {
  const objects = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString()).qpdf[1];
  const resolve = (v) => (typeof v === "string" && / R$/.test(v) ? objects[`obj:${v}`]?.value : v);
  const values = Object.values(objects).map((o) => o.value);
  const pages = resolve(values.find((v) => v && v["/Type"] === "/Catalog")["/Pages"])["/Kids"];
  return values
    .filter((v) => v && v["/Type"] === "/Annot" && v["/Subtype"] === "/Link")
    .map((v) => resolve(v["/A"]))
    .filter((a) => a && a["/S"] === "/GoTo")
    .map((a) => pages.indexOf(resolve(a["/D"])[0]));
}

const near = (a, b, tolerance, what) => assert.ok(Math.abs(a - b) <= tolerance, `${what}: ${a} against ${b}`);

describe("selection menus restyle each kind", () => {
  test("a bubble's shape, size, font, fill, text colour and line width; a text box's font and 0.5 border; the note text size", async () => {
    const home = tempDir("menus-text");
    const file = writeTextPdf(path.join(home, "texts.pdf"), [["Menus of texts", "A second line of the page's own text", "A third line"]]);
    const app = await launch({ home, env: EN });
    try {
      await app.setWindowRect(SIZE);
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);

      // A bubble drawn and typed into, then restyled from its menu.
      await chooseTool(app, "bubble:roundRect");
      await drag(app, id, [300, 200], [440, 260]);
      await typeText(app, "Bubble");
      await escape(app);
      const bubble = await newest(app, id, TYPE.FREETEXT, []);
      await openMenu(app, id, bubble);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="annot-menu"]').dataset.kind`), "bubble");
      await pick(app, "annot-bubble-shape", "oval");
      await until(app, id, bubble, `a.custom.tvBubble === "oval"`, "the oval shape");
      await waitFor(app, `document.querySelector('[data-testid="tv-bubble"][data-shape="oval"]')`, 10000, "drawn as an oval");
      await pick(app, "annot-font-size", 18);
      await until(app, id, bubble, `a.fontSize === 18`, "font size 18");
      const gothic = (await get(app, id, bubble)).fontFamily;
      await pick(app, "annot-font", "mincho");
      await until(app, id, bubble, `a.custom.tvFont === null && a.fontFamily !== ${JSON.stringify(gothic)}`, "the mincho face");
      await press(app, '[data-testid="annot-bubble-fill"]');
      await press(app, '[data-testid="annot-bubble-fill-popover"] [data-color="#FFCD45"]');
      await until(app, id, bubble, `a.color === "#FFCD45" && a.backgroundColor === "#FFCD45"`, "the yellow fill");
      await press(app, '[data-testid="annot-text-color"]');
      assert.equal(await app.execute(`return !!document.querySelector('[data-testid="annot-text-color-popover"] .tv-menu-button')`), false, "the text colour has no none");
      await press(app, '[data-testid="annot-text-color-popover"] [data-color="#1565C0"]');
      await until(app, id, bubble, `a.fontColor === "#1565c0"`, "the blue text, in lower case");
      await pick(app, "annot-bubble-width", 2);
      await until(app, id, bubble, `a.strokeWidth === 2`, "line width 2");
      // The menu's colour row is the palette's: its seven colours and "+".
      assert.equal(await app.execute(`return document.querySelectorAll('[data-testid="annot-menu"] [data-testid="annot-colors"] [data-color]').length`), 7);
      assert.ok(await app.execute(`return !!document.querySelector('[data-testid="annot-menu"] [data-testid="custom-color"]')`));
      const bubblePlace = await menuPlacement(app, bubble);
      assert.ok(bubblePlace.right <= bubblePlace.width - 8 && bubblePlace.left >= 0 && bubblePlace.controlsInside, `bubble menu inside: ${JSON.stringify(bubblePlace)}`);
      await saveScreenshot(app, "menus-bubble-1366.png");
      const shown = await get(app, id, bubble);

      // The next bubble takes the style (the shape stays the tool's).
      await chooseTool(app, "bubble:roundRect");
      await drag(app, id, [60, 520], [200, 580]);
      await typeText(app, "Next");
      await escape(app);
      const next = await get(app, id, await newest(app, id, TYPE.FREETEXT, [bubble]));
      assert.deepEqual([next.fontSize, next.strokeWidth, next.color, next.fontColor, next.fontFamily], [18, 2, "#FFCD45", "#1565c0", shown.fontFamily]);

      // A text box typed near the right edge: its menu stays inside the window and below the lines
      // being typed; then its font and a 0.5 border.
      const before = await idsOf(app, id, TYPE.FREETEXT);
      await chooseTool(app, "freeText");
      await click(app, id, [420, 100]);
      await typeText(app, "A text box");
      const box = await newest(app, id, TYPE.FREETEXT, before);
      // Selected while it is typed into, its menu shows; the box grows onto more lines.
      await app.execute(`if (!document.querySelector('[data-testid="annot-menu"]')) window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(box)}]);`);
      await waitFor(app, `document.querySelector('[data-testid="annot-menu"]')`, 10000, "the menu while typing");
      await app.execute(`const e = document.querySelector('[data-tv-own-text="${box}"] [contenteditable="true"]'); if (e && document.activeElement !== e) e.focus();`);
      const oneLine = await app.execute(`return document.querySelector('[data-tv-own-text="${box}"]').getBoundingClientRect().height`);
      await typeText(app, " near the right edge of the page, long enough to wrap onto several lines");
      await waitFor(
        app,
        `(() => { const m = document.querySelector('[data-testid="annot-menu"]').getBoundingClientRect(); const f = document.querySelector('[data-tv-own-text="${box}"]').getBoundingClientRect();
          return f.height > 2 * ${oneLine} && m.top >= f.bottom; })()`,
        10000,
        "the menu below the grown box",
      );
      const typing = await menuPlacement(app, box);
      assert.ok(typing.top >= typing.frameBottom && typing.right <= typing.width - 8 && typing.controlsInside, `text box menu while typing: ${JSON.stringify(typing)}`);
      await saveScreenshot(app, "menus-textbox-typing-1366.png");
      await escape(app);
      await openMenu(app, id, box);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="annot-menu"]').dataset.kind`), "textBox");
      await pick(app, "annot-font", "yumincho");
      const yu = await until(app, id, box, `a.custom.tvFont === "yumincho"`, "the Yu Mincho face");
      assert.equal(yu.fontFamily, shown.fontFamily, "Yu Mincho has the base font of mincho");
      await waitFor(app, `document.querySelector('[data-tv-own-text="${box}"]').dataset.tvFont === "yumincho"`, 10000, "drawn in its face");
      const wide = (await get(app, id, box)).rect.size;
      await pick(app, "annot-border", 0.5);
      const bordered = await until(app, id, box, `a.strokeWidth === 0.5`, "border 0.5");
      near(bordered.rect.size.width, wide.width + 1, 0.01, "the box grows by twice the border");
      const alignment = await app.execute(`const r = document.querySelector('[data-testid="annot-alignment"]').getBoundingClientRect(); return r.right <= innerWidth - 8;`);
      assert.ok(alignment, "the alignment row is inside the window");
      await saveScreenshot(app, "menus-textbox-1366.png");

      // The next text box takes the face and border.
      const boxes = await idsOf(app, id, TYPE.FREETEXT);
      await chooseTool(app, "freeText");
      await click(app, id, [60, 700]);
      await typeText(app, "Next box");
      const nextBox = await get(app, id, await newest(app, id, TYPE.FREETEXT, boxes));
      await escape(app);
      assert.deepEqual([nextBox.custom.tvFont, nextBox.strokeWidth], ["yumincho", 0.5]);

      // A note's text size: the comment field shows it, and it is kept for the next menus.
      await chooseTool(app, "textComment");
      await click(app, id, [100, 400]);
      const notes = await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).filter((m) => m.type === 1).map((m) => m.id)[0]`, 10000, "the note");
      await openMenu(app, id, notes);
      await pick(app, "annot-note-size", 18);
      const field = await waitFor(app, `(() => { const f = document.querySelector('[data-testid="annot-comment"]'); const s = getComputedStyle(f); return s.fontSize === "18px" ? { h: f.getBoundingClientRect().height } : null; })()`, 10000, "the field at 18 px");
      near(field.h, 86, 0.5, "three lines of 18 px and the padding");
      assert.equal(await app.execute(`return localStorage.getItem("tavlendo.noteFontSize")`), "18");

      // The comment field keeps its keys from the view's shortcuts: leave it before saving.
      await app.execute(`document.activeElement && document.activeElement.blur(); window.__tvMarks.tool(${JSON.stringify(id)}, null)`);
      await save(app, "texts.pdf");
      const saved = savedAnnotations(file).filter((a) => a.subtype === "/FreeText");
      const oval = saved.find((a) => a.custom.tvBubble === "oval");
      assert.ok(oval, "the oval bubble saved");
      assert.match(oval.dict["/DA"], /18(\.0+)? Tf/);
      assert.equal(Number(oval.dict["/BS"]?.["/W"] ?? oval.dict["/Border"]?.[2]), 2);
      const savedBox = saved.find((a) => a.custom.tvFont === "yumincho" && a.dict["/Contents"]?.includes("right edge"));
      assert.ok(savedBox, "the text box keeps its face");
      const image = renderFirstPage(file, "menus-texts-pdftoppm");
      assert.ok(darkInside(image, oval.rect) > 0, "pdftoppm draws the oval bubble");
      assert.ok(darkInside(image, savedBox.rect) > 0, "pdftoppm draws the text box");

      const again = await reopen(app, file);
      await waitFor(app, `document.querySelector('[data-testid="tv-bubble"][data-shape="oval"]')`, 15000, "the oval after reopening");
      await waitFor(app, `[...document.querySelectorAll('[data-testid="tv-text"]')].some((e) => e.dataset.tvFont === "yumincho")`, 15000, "the face after reopening");
      const reopened = (await list(app, again)).filter((m) => m.type === TYPE.FREETEXT);
      const ovalAgain = await Promise.all(reopened.map((m) => get(app, again, m.id))).then((all) => all.find((a) => a.custom?.tvBubble === "oval"));
      assert.deepEqual([ovalAgain.fontSize, ovalAgain.strokeWidth, ovalAgain.fontColor?.toLowerCase(), ovalAgain.color?.toUpperCase()], [18, 2, "#1565c0", "#FFCD45"]);
    } finally {
      await saveScreenshot(app, "menus-texts-last.png").catch(() => undefined);
      await app.stop();
    }
  });

  test("a line's arrow size and dash, a rectangle's dash, a link's target changed", async () => {
    const home = tempDir("menus-lines");
    // A link another program wrote without a target, near the page's bottom.
    const bare = "<< /Type /Annot /Subtype /Link /Rect [72 80 250 110] /Border [0 0 0] >>";
    const file = writeTextPdf(path.join(home, "lines.pdf"), [["Menus of lines"], ["The second page"]], { annots: { 0: [bare] } });
    const app = await launch({ home, env: EN });
    try {
      await app.setWindowRect(SIZE);
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);

      // An arrow: a larger head and a dashed stroke make it the editor's, its rectangle holds the head.
      await chooseTool(app, "lineArrow");
      await drag(app, id, [100, 200], [400, 200]);
      const arrow = await newest(app, id, TYPE.LINE, []);
      await openMenu(app, id, arrow);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="annot-menu"]').dataset.kind`), "line");
      const thin = (await get(app, id, arrow)).rect.size.height;
      await press(app, '[data-testid="annot-arrow-size"]');
      await press(app, '[data-testid="annot-arrow-size-list"] [role="option"]:nth-child(5)');
      const big = await until(app, id, arrow, `a.custom.tvArrow === 2`, "arrow size 2");
      await waitFor(app, `document.querySelector('[data-testid="tv-own-line"]')`, 10000, "drawn by the editor");
      // Width 2 × size 2: the open head's back corners stand 9 × 4 × sin 30° = 18 above and below.
      near(big.rect.size.height, 2 * 18 + 2 * 2, 0.5, "the rectangle holds the head");
      assert.ok(big.rect.size.height > thin, "the rectangle grew");
      await press(app, '[data-testid="annot-dash"]');
      await press(app, '[data-testid="annot-dash-list"] [role="option"]:nth-child(2)');
      const dashed = await until(app, id, arrow, `a.strokeDashArray && a.strokeDashArray.join(" ") === "8 4"`, "dashed at width 2");
      await pick(app, "annot-width", 3);
      const wider = await until(app, id, arrow, `a.strokeWidth === 3`, "width 3");
      assert.deepEqual(wider.strokeDashArray, [12, 6], "the dash follows the width");
      near(wider.rect.size.height, 2 * 27 + 2 * 2.5, 0.5, "the rectangle follows the width");
      assert.ok(dashed);
      const place = await menuPlacement(app, arrow);
      assert.ok(place.right <= place.width - 8 && place.controlsInside, `line menu inside: ${JSON.stringify(place)}`);
      await saveScreenshot(app, "menus-line-1366.png");

      // The next arrow takes the size, dash and width.
      await chooseTool(app, "lineArrow");
      await drag(app, id, [100, 300], [400, 300]);
      const nextArrow = await get(app, id, await newest(app, id, TYPE.LINE, [arrow]));
      assert.deepEqual([nextArrow.custom.tvArrow, nextArrow.strokeWidth, nextArrow.strokeDashArray], [2, 3, [12, 6]]);

      // A rectangle: dotted, and the next one too.
      await chooseTool(app, "square");
      await drag(app, id, [100, 380], [250, 460]);
      const square = await newest(app, id, TYPE.SQUARE, []);
      await openMenu(app, id, square);
      await press(app, '[data-testid="annot-dash"]');
      await press(app, '[data-testid="annot-dash-list"] [role="option"]:nth-child(3)');
      await until(app, id, square, `a.strokeDashArray && a.strokeDashArray.join(" ") === "2 3"`, "dotted at width 2");
      await chooseTool(app, "square");
      await drag(app, id, [300, 380], [450, 460]);
      const nextSquare = await get(app, id, await newest(app, id, TYPE.SQUARE, [square]));
      assert.deepEqual(nextSquare.strokeDashArray, [2, 3]);

      // The link without a target says so, offers nothing to follow, and gets one from its menu.
      const [foreign] = await idsOf(app, id, TYPE.LINK);
      await openMenu(app, id, foreign);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="annot-link-target"]').textContent`), "No target");
      assert.equal(await app.execute(`return !!document.querySelector('[data-testid="annot-link-follow"]')`), false);
      await press(app, '[data-testid="annot-link-change"]');
      assert.equal(await app.execute(`return document.querySelector(".tv-dialog input").value`), "2", "the next page proposed");
      await clickDialogButton(app, "OK");
      await until(app, id, foreign, `a.target && a.target.type === "destination" && a.target.destination.pageIndex === 1`, "the bare link goes to page 2");

      // A link to page 2, changed to a web address from its menu.
      await chooseTool(app, "link");
      await drag(app, id, [100, 560], [260, 590]);
      assert.equal(await dialogTitle(app), "Link target");
      await clickDialogButton(app, "OK");
      await waitFor(app, `!document.querySelector(".tv-dialog")`);
      const link = await newest(app, id, TYPE.LINK, [foreign]);
      await openMenu(app, id, link);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="annot-link-target"]').textContent`), "Page 2");
      const linkPlace = await menuPlacement(app, link);
      assert.ok(linkPlace.right <= linkPlace.width - 8 && linkPlace.controlsInside, `link menu inside: ${JSON.stringify(linkPlace)}`);
      await saveScreenshot(app, "menus-link-1366.png");
      await press(app, '[data-testid="annot-link-change"]');
      assert.equal(await dialogTitle(app), "Link target");
      assert.equal(await app.execute(`return document.querySelector(".tv-dialog input").value`), "2");
      await app.execute(`const i = document.querySelector(".tv-dialog input");
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(i, "www.example.com");
        i.dispatchEvent(new Event("input", { bubbles: true }));`);
      await clickDialogButton(app, "OK");
      await until(app, id, link, `a.target && a.target.action && a.target.action.uri === "https://www.example.com/"`, "the web address");
      await openMenu(app, id, link);
      await waitFor(app, `document.querySelector('[data-testid="annot-link-target"]').textContent === "https://www.example.com/"`, 10000, "the menu shows the address");

      await save(app, "lines.pdf");
      const saved = savedAnnotations(file);
      const savedArrow = saved.find((a) => a.subtype === "/Line" && Number(a.custom.tvArrow) === 2 && Number(a.rect[1]) > PAGE.height - 250);
      assert.ok(savedArrow, "the arrow saved");
      near(Number(savedArrow.rect[3]) - Number(savedArrow.rect[1]), wider.rect.size.height, 0.5, "the saved rectangle holds the head");
      assert.deepEqual(savedArrow.dict["/BS"]["/D"].map(Number), [12, 6]);
      const savedSquares = saved.filter((a) => a.subtype === "/Square");
      assert.ok(savedSquares.every((a) => a.dict["/BS"]["/D"].map(Number).join(" ") === "2 3"), "both rectangles dotted");
      const qdf = execFileSync("qpdf", ["--qdf", "--object-streams=disable", file, "-"]).toString("latin1");
      assert.match(qdf, /\/URI \(https:\/\/www\.example\.com\/\)/, "the link's web address saved");
      assert.equal(saved.filter((a) => a.subtype === "/Link").length, 2);
      assert.deepEqual(linkPages(file), [1], "the bare link goes to the second page");
      const image = renderFirstPage(file, "menus-lines-pdftoppm");
      assert.ok(darkInside(image, savedArrow.rect) > 0, "pdftoppm draws the arrow");

      const again = await reopen(app, file);
      await waitFor(app, `document.querySelectorAll('[data-testid="tv-own-line"]').length === 2`, 15000, "both arrows drawn by the editor after reopening");
      const arrows = (await list(app, again)).filter((m) => m.type === TYPE.LINE);
      const reread = await Promise.all(arrows.map((m) => get(app, again, m.id)));
      assert.ok(reread.every((a) => a.custom.tvArrow === 2 && a.strokeWidth === 3), JSON.stringify(reread.map((a) => [a.custom, a.strokeWidth])));
    } finally {
      await saveScreenshot(app, "menus-lines-last.png").catch(() => undefined);
      await app.stop();
    }
  });
  for (const [language, code] of [["ja", "ja_JP"], ["mn", "mn_MN"]]) {
    test(`a text box's menu near the right edge fits the window at 1366 × 768 in ${language}`, async () => {
      const home = tempDir(`menus-${language}`);
      const file = writeTextPdf(path.join(home, "edge.pdf"), [["Edge", "A paragraph under the box", "and its second line"]]);
      const app = await launch({ home, env: { LANGUAGE: code } });
      try {
        await app.setWindowRect(SIZE);
        await openThroughDialog(app, [file]);
        const id = await waitForPage(app);
        await chooseTool(app, "freeText");
        await click(app, id, [500, 90]);
        await typeText(app, "右端の箱");
        await escape(app);
        const box = await newest(app, id, TYPE.FREETEXT, []);
        await openMenu(app, id, box);
        const place = await menuPlacement(app, box);
        assert.ok(place.right <= place.width - 8 && place.left >= 0 && place.bottom <= place.height, `menu inside the window: ${JSON.stringify(place)}`);
        assert.ok(place.controlsInside, "every control inside the menu");
        assert.ok(place.top >= place.frameBottom, "below the box");
        await saveScreenshot(app, `menus-textbox-edge-${language}.png`);
      } finally {
        await app.stop();
      }
    });
  }
});
