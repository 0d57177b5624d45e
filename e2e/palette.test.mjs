// End-to-end tests of annotate mode: every tool of the palette picked, styled and drawn with, its
// style found again after the window reloads, group choices remembered, tool shortcuts, and the
// keyboard help with its customising screen.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, documents, openThroughDialog, selectLine, waitFor, waitForPage, waitForToast, workspaceReady } from "./lib/documents.mjs";
import { settledPage } from "./lib/pages.mjs";
import { decodePng } from "./lib/png.mjs";
import { PAGE, writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };
const JA = { LANGUAGE: "ja_JP" };
const F1 = "\uE031";
const SHIFT = "\uE008";
const CTRL = "\uE009";

// Annotation types of the viewer's model.
const INK = 15;
const SQUARE = 5;
const LINE = 4;
const HIGHLIGHT = 9;

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  return decodePng(png);
}

// Pixels of about this colour inside a box of the screenshot.
function pixelsNear(image, [r, g, b], box, tolerance = 40) {
  let count = 0;
  for (let y = Math.max(0, Math.floor(box.y)); y < Math.min(image.height, box.y + box.h); y++) {
    for (let x = Math.max(0, Math.floor(box.x)); x < Math.min(image.width, box.x + box.w); x++) {
      const i = (y * image.width + x) * image.channels;
      if (Math.abs(image.pixels[i] - r) + Math.abs(image.pixels[i + 1] - g) + Math.abs(image.pixels[i + 2] - b) <= tolerance) count++;
    }
  }
  return count;
}

// Waits until the page shows at least `least` pixels of the colour (the screenshot is taken anew each time).
async function waitForColourOnPage(app, documentId, colour, least, name) {
  const started = Date.now();
  for (;;) {
    const box = await app.execute(`const r = document.querySelector('.tv-page[data-tv-document-id="${documentId}"][data-page-index="0"]').getBoundingClientRect();
      return { x: r.left * devicePixelRatio, y: r.top * devicePixelRatio, w: r.width * devicePixelRatio, h: r.height * devicePixelRatio };`);
    const count = pixelsNear(await saveScreenshot(app, name), colour, box);
    if (count >= least) return count;
    if (Date.now() - started > 15000) throw new Error(`only ${count} pixels of ${colour} on the page`);
  }
}

async function openDocument(app) {
  const file = path.join(tempDir("palette"), "palette.pdf");
  writeTextPdf(file, [["Annotate this page", "with every tool"]]);
  await openThroughDialog(app, [file]);
  const id = await waitForPage(app);
  return id;
}

async function click(app, selector) {
  await (await app.findElement(selector)).click();
}

async function annotate(app) {
  await click(app, '[data-testid="mode-annotate"]');
  await waitFor(app, `document.querySelector('[data-testid="annotation-bar"]')`, 10000, "the annotation bar");
}

// The tool the settings row is for, and the pressed palette button's test id.
function activeTool(app) {
  return app.execute(`const row = document.querySelector('[data-testid="settings-row"]');
    const pressed = document.querySelector('.tv-palette [aria-pressed="true"]');
    return { row: row ? row.dataset.tool : null, pressed: pressed ? pressed.dataset.testid : null, tool: pressed ? pressed.dataset.tool || null : null };`);
}

async function pickTool(app, id, group) {
  if (group) {
    await click(app, `[data-testid="group-${group}-menu"]`);
    await click(app, `[data-testid="menu-tool-${id}"]`);
    await waitFor(app, `(() => { const b = document.querySelector('[data-testid="group-${group}-main"]'); return b && b.dataset.tool === "${id}" && b.getAttribute("aria-pressed") === "true"; })()`, 10000, `tool ${id} pressed`);
  } else {
    await click(app, `[data-testid="tool-${id}"]`);
    await waitFor(app, `document.querySelector('[data-testid="tool-${id}"]').getAttribute("aria-pressed") === "true"`, 10000, `tool ${id} pressed`);
  }
}

async function chooseOption(app, selectTestId, value) {
  await click(app, `[data-testid="settings-row"] select[data-testid="${selectTestId}"] option[value="${value}"]`);
  await waitFor(app, `document.querySelector('[data-testid="settings-row"] select[data-testid="${selectTestId}"]').value === "${value}"`, 10000, `${selectTestId} = ${value}`);
}

async function chooseColor(app, color) {
  await click(app, `[data-testid="settings-row"] [data-testid="color-control"] [data-color="${color}"]`);
  await waitFor(app, `document.querySelector('[data-testid="settings-row"] [data-testid="color-control"] [data-color="${color}"]').getAttribute("aria-pressed") === "true"`, 10000, `colour ${color} current`);
}

// Drags over the first page from (fx0, fy0) to (fx1, fy1), fractions of its size.
async function drag(app, documentId, [fx0, fy0], [fx1, fy1]) {
  const box = await waitFor(
    app,
    `(() => { const r = document.querySelector('.tv-page[data-tv-document-id="${documentId}"][data-page-index="0"]').getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`,
  );
  const at = (fx, fy) => ({ x: Math.round(box.x + fx * box.w), y: Math.round(box.y + fy * box.h) });
  const move = (p, duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", ...p });
  const a = at(fx0, fy0);
  const b = at(fx1, fy1);
  const mid = { x: Math.round((a.x + b.x) / 2), y: Math.round((a.y + b.y) / 2) };
  await app.performActions([
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [move(a), { type: "pointerDown", button: 0 }, move(mid, 80), move(b, 80), { type: "pointerUp", button: 0 }] },
  ]);
  await app.releaseActions();
}

function countOf(app, documentId, type) {
  return app.execute(`return window.__tvAnnotations(${JSON.stringify(documentId)}).filter((t) => t === ${type}).length`);
}

async function reload(app) {
  await app.execute("window.__tvBeforeReload = true; location.reload()");
  await waitFor(app, `!window.__tvBeforeReload && document.readyState === "complete" && document.querySelector('[data-testid="workspace"]')`, 30000, "the reloaded workspace");
  await workspaceReady(app);
}

function storedDefaults(app) {
  return app.execute(`return JSON.parse(localStorage.getItem("tavlendo.toolDefaults.v1") || "{}")`);
}

describe("the tool palette", () => {
  test("every tool can be picked and styled; the styles and a group's last tool survive a reload", async () => {
    const app = await launch({ env: EN });
    try {
      const id = await openDocument(app);
      await annotate(app);

      // Each tool of the palette becomes the active one, single tools and group variants alike.
      const single = ["highlight", "underline", "strikeout", "ink", "inkHighlighter", "freeText"];
      for (const tool of single) {
        await pickTool(app, tool);
        assert.equal((await activeTool(app)).row, tool);
      }
      const grouped = [
        ["textComment", "note", "textComment"],
        ["circle", "shape", "circle"],
        ["polygon", "shape", "polygon"],
        ["cloud", "shape", "square"],
        ["square", "shape", "square"],
        ["line", "line", "line"],
        ["polyline", "line", "polyline"],
        ["lineArrow", "line", "lineArrow"],
      ];
      for (const [tool, group, engine] of grouped) {
        await pickTool(app, tool, group);
        assert.deepEqual(await activeTool(app), { row: engine, pressed: `group-${group}-main`, tool });
      }

      // The pen: blue, 5 pt, then a stroke.
      await pickTool(app, "ink");
      await chooseColor(app, "#1565C0");
      await chooseOption(app, "width-select", "5");
      await drag(app, id, [0.3, 0.5], [0.6, 0.55]);
      await waitFor(app, `window.__tvAnnotations(${JSON.stringify(id)}).includes(${INK})`, 15000, "an ink annotation");
      // The stroke is drawn on the page in the chosen blue.
      await waitForColourOnPage(app, id, [0x15, 0x65, 0xc0], 200, "annotation-ink-en.png");

      // A green dashed rectangle.
      await pickTool(app, "square", "shape");
      await chooseColor(app, "#2E7D32");
      await click(app, '[data-testid="dash-chooser"]');
      await click(app, '[data-testid="dash-chooser-list"] [role="option"]:nth-child(2)');
      await drag(app, id, [0.2, 0.6], [0.5, 0.75]);
      await waitFor(app, `window.__tvAnnotations(${JSON.stringify(id)}).includes(${SQUARE})`, 15000, "a square annotation");

      // An arrow with a filled head at both ends, twice the size.
      await pickTool(app, "lineArrow", "line");
      await click(app, '[data-testid="ending-start"]');
      await click(app, '[data-testid="ending-start-list"] [role="option"]:nth-child(3)');
      await click(app, '[data-testid="arrow-size"]');
      await click(app, '[data-testid="arrow-size-list"] [role="option"]:nth-child(5)');
      await drag(app, id, [0.2, 0.85], [0.7, 0.85]);
      await waitFor(app, `window.__tvAnnotations(${JSON.stringify(id)}).includes(${LINE})`, 15000, "a line annotation");
      assert.equal(await countOf(app, id, LINE), 1);

      // The highlighter: the last tool of the line group stays shown, and polygon becomes the shape group's choice.
      await pickTool(app, "polygon", "shape");
      const stored = await storedDefaults(app);
      assert.equal(stored.ink.strokeColor, "#1565C0");
      assert.equal(stored.ink.strokeWidth, 5);
      assert.equal(stored.square.strokeColor, "#2E7D32");
      assert.deepEqual(stored.square.strokeDashArray, [8, 4]);
      assert.deepEqual(stored.lineArrow.lineEndings, { start: 5, end: 4 });
      assert.deepEqual(stored.lineArrow.custom, { tvArrow: 2 });

      await reload(app);
      await openDocument(app);
      await annotate(app);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="group-shape-main"]').dataset.tool`), "polygon");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="group-line-main"]').dataset.tool`), "lineArrow");

      await pickTool(app, "ink");
      await waitFor(app, `document.querySelector('[data-testid="settings-row"] [data-color="#1565C0"]').getAttribute("aria-pressed") === "true"`, 10000, "the pen's blue kept");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="width-select"]').value`), "5");
      await pickTool(app, "square", "shape");
      await waitFor(app, `document.querySelector('[data-testid="settings-row"] [data-color="#2E7D32"]').getAttribute("aria-pressed") === "true"`, 10000, "the square's green kept");
      assert.match(await app.execute(`return document.querySelector('[data-testid="dash-chooser"]').title`), /Dashed/);
      await pickTool(app, "lineArrow", "line");
      assert.match(await app.execute(`return document.querySelector('[data-testid="ending-start"]').title`), /Filled arrow/);
      assert.match(await app.execute(`return document.querySelector('[data-testid="arrow-size"]').title`), /Extra large/);
      await saveScreenshot(app, "annotation-bar-en.png");

      // Picking the active tool again switches it off.
      await click(app, '[data-testid="group-line-main"]');
      await waitFor(app, `document.querySelector('[data-testid="tool-select"]').getAttribute("aria-pressed") === "true"`, 10000, "the select entry pressed");
      assert.equal((await activeTool(app)).row, null);
    } finally {
      await app.stop();
    }
  });

  test("a custom colour from the colour input is added and applied; the highlighter tool marks selected text", async () => {
    const app = await launch({ env: EN });
    try {
      const id = await openDocument(app);
      await annotate(app);
      await pickTool(app, "freeText");
      await app.execute(`const input = document.querySelector('[data-testid="settings-row"] [data-testid="custom-color-input"]');
        const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
        set.call(input, "#12ab34");
        input.dispatchEvent(new Event("input", { bubbles: true }));
        input.dispatchEvent(new Event("change", { bubbles: true }));`);
      await waitFor(app, `document.querySelector('[data-testid="settings-row"] [data-color="#12AB34"]') && document.querySelector('[data-testid="settings-row"] [data-color="#12AB34"]').getAttribute("aria-pressed") === "true"`, 10000, "the custom colour current");
      assert.deepEqual(await app.execute(`return JSON.parse(localStorage.getItem("tavlendo.customColors"))`), ["#12AB34"]);
      assert.equal((await storedDefaults(app)).freeText.fontColor, "#12AB34");

      // Black highlights get a lighter opacity; selecting text with the tool marks it.
      await pickTool(app, "highlight");
      await chooseColor(app, "#000000");
      assert.deepEqual((await storedDefaults(app)).highlight, { color: "#000000", strokeColor: "#000000", opacity: 0.25 });
      await selectLine(app, id, 0, 0, 8);
      await waitFor(app, `window.__tvAnnotations(${JSON.stringify(id)}).includes(${HIGHLIGHT})`, 15000, "a highlight");
    } finally {
      await app.stop();
    }
  });

  test("the annotation bar in Japanese", async () => {
    const app = await launch({ env: JA });
    try {
      await openDocument(app);
      await annotate(app);
      await pickTool(app, "line", "line");
      await waitFor(app, `document.querySelector('[data-testid="settings-row"]')`, 10000, "the settings row");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="mode-annotate"]').textContent.trim()`), "注釈");
      await saveScreenshot(app, "annotation-bar-ja.png");
      await pickTool(app, "freeText");
      await saveScreenshot(app, "annotation-bar-text-ja.png");
    } finally {
      await app.stop();
    }
  });
});

// The pressed palette entries (tool buttons and group main buttons), by test id.
function pressedEntries(app) {
  return app.execute(`return [...document.querySelectorAll('.tv-palette [data-testid^="tool-"], .tv-palette [data-testid$="-main"]')]
    .filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.dataset.testid)`);
}

function redacting(app) {
  return app.execute(`return document.querySelector('[data-testid="redact-button"]').getAttribute("aria-pressed") === "true"`);
}

// As JSON text: the driver then has one string to hand back, whatever the objects hold.
async function marks(app, id) {
  return JSON.parse(await app.execute(`return JSON.stringify(window.__tvMarks.list(${JSON.stringify(id)}))`));
}

const mouse = (app, actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);
const pointAt = (p, duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", x: Math.round(p.x), y: Math.round(p.y) });
const near = (a, b, tolerance, what) => assert.ok(Math.abs(a - b) <= tolerance, `${what}: ${a} is not within ${tolerance} of ${b}`);

describe("redaction and the palette", () => {
  test("while redaction marks areas no entry is pressed; picking any entry, the select entry too, ends it", async () => {
    const app = await launch({ env: EN });
    try {
      await openDocument(app);
      await annotate(app);
      // [tool active before redaction, entry picked during it, entry pressed afterwards]
      const cases = [
        ["ink", "select", "tool-select"],
        [null, "select", "tool-select"],
        [null, "ink", "tool-ink"],
      ];
      for (const [before, picked, after] of cases) {
        const what = `${before ?? "no tool"}, then ${picked}`;
        if (before) await pickTool(app, before);
        await click(app, '[data-testid="redact-button"]');
        await waitFor(app, `document.querySelector('[data-testid="redact-button"]').getAttribute("aria-pressed") === "true"`, 10000, `redaction on (${what})`);
        assert.deepEqual(await pressedEntries(app), [], `nothing pressed while redacting (${what})`);
        assert.equal((await activeTool(app)).row, null, `no settings row while redacting (${what})`);
        if (before === "ink") await saveScreenshot(app, "palette-while-redacting.png");
        await click(app, `[data-testid="tool-${picked}"]`);
        await waitFor(app, `document.querySelector('[data-testid="redact-button"]').getAttribute("aria-pressed") === "false"`, 10000, `redaction off (${what})`);
        assert.deepEqual(await pressedEntries(app), [after], what);
        assert.equal(await redacting(app), false);
        // Back to no tool for the next case.
        if (after !== "tool-select") await click(app, `[data-testid="${after}"]`);
        await waitFor(app, `document.querySelector('[data-testid="tool-select"]').getAttribute("aria-pressed") === "true"`, 10000, "the select entry pressed");
      }
    } finally {
      await app.stop();
    }
  });
});

describe("moving a thin stroke", () => {
  test("a highlighter stroke dragged from its middle moves and keeps its size; its resize handles lie outside it", async () => {
    const app = await launch({ env: EN });
    try {
      const id = await openDocument(app);
      await annotate(app);
      await pickTool(app, "inkHighlighter");
      await drag(app, id, [0.25, 0.6], [0.6, 0.6]);
      await waitFor(app, `window.__tvAnnotations(${JSON.stringify(id)}).includes(${INK})`, 15000, "the highlighter stroke");
      await click(app, '[data-testid="tool-select"]');
      await waitFor(app, `document.querySelector('[data-testid="tool-select"]').getAttribute("aria-pressed") === "true"`, 10000, "the select entry pressed");
      const [stroke] = (await marks(app, id)).filter((m) => m.type === INK);
      assert.equal(stroke.strokeWidth, 12);
      const { origin, size } = stroke.rect;
      assert.ok(size.height < 30 && size.width > 150, `a long thin stroke: ${JSON.stringify(stroke.rect)}`);

      // Selected by a click on its middle.
      const box = await settledPage(app, id, 0, PAGE.width);
      const middle = { x: box.x + (origin.x + size.width / 2) * box.scale, y: box.y + (origin.y + size.height / 2) * box.scale };
      await mouse(app, [pointAt(middle), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
      await app.releaseActions();
      await waitFor(app, `document.querySelectorAll('[data-epdf-handle]').length > 0`, 10000, "the resize handles");
      await saveScreenshot(app, "highlighter-selected.png");

      // Not one handle covers any part of the stroke's box.
      const handles = await app.execute(`return [...document.querySelectorAll('[data-epdf-handle]')].map((h) => { const r = h.getBoundingClientRect();
        return { handle: h.dataset.epdfHandle, left: r.left, top: r.top, right: r.right, bottom: r.bottom }; })`);
      const strokeBox = { left: middle.x - (size.width / 2) * box.scale, right: middle.x + (size.width / 2) * box.scale, top: middle.y - (size.height / 2) * box.scale, bottom: middle.y + (size.height / 2) * box.scale };
      assert.equal(handles.length, 8, JSON.stringify(handles));
      for (const h of handles) {
        const overlaps = h.left < strokeBox.right - 0.5 && h.right > strokeBox.left + 0.5 && h.top < strokeBox.bottom - 0.5 && h.bottom > strokeBox.top + 0.5;
        assert.ok(!overlaps, `handle ${h.handle} ${JSON.stringify(h)} lies on the stroke ${JSON.stringify(strokeBox)}`);
      }
      // The selection menu below it leaves the lower handles free.
      const menuTop = await app.execute(`return document.querySelector('[data-testid="annot-menu"]').getBoundingClientRect().top`);
      for (const h of handles) assert.ok(h.bottom <= menuTop + 0.5, `handle ${h.handle} ${JSON.stringify(h)} under the menu at ${menuTop}`);

      // Dragged from its middle, 60 px right and 40 px down: it moves, and keeps its size and width.
      const to = { x: middle.x + 60, y: middle.y + 40 };
      const steps = [1, 2, 3, 4, 5, 6].map((i) => pointAt({ x: middle.x + (60 * i) / 6, y: middle.y + (40 * i) / 6 }, 20));
      await mouse(app, [pointAt(middle), { type: "pointerDown", button: 0 }, ...steps, pointAt(to, 20), { type: "pointerUp", button: 0 }]);
      await app.releaseActions();
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).some((m) => m.id === ${JSON.stringify(stroke.id)} && m.rect.origin.x > ${origin.x + 10})`, 10000, "the stroke moved");
      const moved = (await marks(app, id)).find((m) => m.id === stroke.id);
      near(moved.rect.origin.x - origin.x, 60 / box.scale, 1.5, "moved right (pt)");
      near(moved.rect.origin.y - origin.y, 40 / box.scale, 1.5, "moved down (pt)");
      near(moved.rect.size.width, size.width, 0.5, "width kept");
      near(moved.rect.size.height, size.height, 0.5, "height kept");
      assert.equal(moved.strokeWidth, 12);
      await waitFor(app, `document.querySelector('[data-testid="annot-width"]') && document.querySelector('[data-testid="annot-width"]').value === "12"`, 10000, "the width box reading 12 pt");
    } finally {
      await app.stop();
    }
  });
});

async function openHelp(app) {
  await workspaceReady(app);
  await app.pressKeys([F1]);
  await waitFor(app, `document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the keyboard help");
}

async function captureFor(app, command, keys) {
  await click(app, `[data-testid="shortcut-row"][data-command="${command}"] [data-testid="shortcut-change"]`);
  await waitFor(app, `document.querySelector('[data-testid="shortcut-row"][data-command="${command}"] [data-testid="shortcut-change"]').textContent === "Stop"`, 10000, "capturing");
  await app.performActions([{ type: "key", id: "keyboard", actions: keys }]);
  await app.releaseActions();
}

const chord = (...keys) => [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];

function shownKey(app, command) {
  return app.execute(`return document.querySelector('[data-testid="shortcut-row"][data-command="${command}"] [data-testid="shortcut-key"]').textContent`);
}

describe("keyboard shortcuts", () => {
  test("F1 opens and closes the help; keys are assigned, refused and taken from other commands", async () => {
    const app = await launch({ env: EN });
    try {
      await openHelp(app);
      await app.pressKeys([F1]);
      await waitFor(app, `!document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the help closed by F1");
      await click(app, '[data-testid="keys-button"]');
      await waitFor(app, `document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the help from the top strip");
      await click(app, '[data-testid="keys-customize"]');
      await waitFor(app, `document.querySelector('[data-testid="keys-customize-screen"]')`);

      // Ctrl+O to print: "open" loses its key, and the toast names it.
      await captureFor(app, "print", chord(CTRL, "o"));
      await waitForToast(app, /Ctrl\+O.*Print.*Open a PDF/);
      assert.equal(await shownKey(app, "print"), "Ctrl+O");
      assert.equal(await shownKey(app, "open"), "None");
      assert.match(await app.execute(`return document.querySelector('[data-testid="shortcut-count"]').textContent`), /2 changed/);

      // Shift+A and a reserved key are refused; Ctrl+Shift+A is taken.
      await captureFor(app, "tool:ink", chord(SHIFT, "a"));
      await waitFor(app, `/Shift with a single character/.test(document.querySelector('[data-testid="shortcut-error"]').textContent)`, 10000, "the Shift+letter refusal");
      await app.pressKeys(["\uE031"]);
      await waitFor(app, `/F1 is reserved/.test(document.querySelector('[data-testid="shortcut-error"]').textContent)`, 10000, "the reserved refusal");
      assert.ok(await app.execute(`return !!document.querySelector('[data-testid="keyboard-help"]')`), "F1 does not close the help while capturing");
      await app.performActions([{ type: "key", id: "keyboard", actions: chord(CTRL, SHIFT, "a") }]);
      await app.releaseActions();
      await waitFor(app, `document.querySelector('[data-testid="shortcut-row"][data-command="tool:ink"] [data-testid="shortcut-key"]').textContent === "Ctrl+Shift+A"`, 10000, "Ctrl+Shift+A on the pen");
      await waitForToast(app, /Ctrl\+Shift\+A now runs “Pen”/);
      await saveScreenshot(app, "shortcuts-customize-en.png");

      // The list shows "open" without a key and the pen under the own shortcuts.
      await click(app, '[data-testid="keys-customize"]');
      await waitFor(app, `document.querySelector('[data-testid="keys-list"]')`);
      assert.equal(await app.execute(`return document.querySelector('.tv-keys-row[data-command="open"] dt').textContent`), "(not assigned)");
      assert.equal(await app.execute(`return document.querySelector('.tv-keys-row[data-command="tool:ink"] dd').textContent`), "Tool: Pen");
      await saveScreenshot(app, "shortcuts-help-en.png");
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the help closed by Escape");

      // The pen's shortcut switches to annotating with the pen; asked again, the pen goes off.
      const id = await openDocument(app);
      await app.performActions([{ type: "key", id: "keyboard", actions: chord(CTRL, SHIFT, "a") }]);
      await app.releaseActions();
      await waitFor(app, `document.querySelector('[data-testid="tool-ink"]') && document.querySelector('[data-testid="tool-ink"]').getAttribute("aria-pressed") === "true"`, 10000, "the pen active by its shortcut");
      assert.equal((await documents(app)).view.id, id);
      await app.performActions([{ type: "key", id: "keyboard", actions: chord(CTRL, SHIFT, "a") }]);
      await app.releaseActions();
      await waitFor(app, `document.querySelector('[data-testid="tool-select"]').getAttribute("aria-pressed") === "true"`, 10000, "the pen off by its shortcut");

      // Ctrl+O now prints; nothing opens a file dialog.
      assert.equal(await app.execute(`return JSON.parse(localStorage.getItem("tavlendo.shortcuts.v1")).open`), null);
      await ctrlKey(app, "o");
    } finally {
      await app.stop();
    }
  });
});
