// Measuring a vector drawing in the real window: the scale dialog opening by itself for a page
// without a scale, distances in each unit, calibrating from a line of known length (and refusing an
// unreadable answer), the measurement panel of the selection menu, the measure list with its totals,
// the table copied to the X clipboard, and the scales coming back from the saved measurements.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, dismissToasts, openThroughDialog, saveScreenshot, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { moveTo, onPage, pointerActions, press, release, settledPage, writeDrawingPdf } from "./lib/measure_drawing.mjs";

const EN = { LANGUAGE: "en_US" };

// Horizontal lines of the drawing in page points (y downward): [x0, x1, y].
const LINES = {
  hundred: [100, 200, 100],
  calibration: [100, 300, 250],
  twoHundred: [100, 300, 400],
  fifty: [100, 150, 550],
};

const q = (selector) => `document.querySelector(${JSON.stringify(selector)})`;
const textOf = (app, selector) => app.execute(`const e = ${q(selector)}; return e ? e.textContent : null;`);

async function click(app, selector) {
  await (await app.findElement(selector)).click();
}

// Sets a select the way a person's choice does (WebKit's select pop-ups cannot be driven).
function choose(app, selector, value) {
  return app.execute(
    `const s = ${q(selector)}; Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(s, ${JSON.stringify(value)});
     s.dispatchEvent(new Event("change", { bubbles: true }));`,
  );
}

async function typeInto(app, selector, text) {
  const input = await app.findElement(selector);
  await app.execute(`const i = ${q(selector)}; i.focus(); i.select();`);
  await input.sendKeys(text);
}

const ENTER = "\uE007";

// Measures along a line of the drawing by dragging from end to end; each press waits until the
// pointer snaps to the end, so the length is the drawing's own.
async function measureLine(app, id, [x0, x1, y]) {
  const box = await settledPage(app, id);
  // A little below the line: the snapping brings the point onto it.
  const start = onPage(box, [x0, y + 2]);
  const end = onPage(box, [x1, y + 2]);
  const snapped = `${q('[data-testid="snap-marker"]')} && ${q('[data-testid="snap-marker"]')}.dataset.kind === "end"`;
  for (let i = 0; ; i++) {
    await pointerActions(app, [moveTo([start[0] - (i % 2), start[1]])]);
    if (await app.execute(`return Boolean(${snapped})`)) break;
    if (i > 200) throw new Error("the pointer never snapped to the line's start");
  }
  // Releasing the actions forgets the pointer's place: each step starts where the pointer is.
  await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [moveTo(start, 0), press, moveTo([Math.round((start[0] + end[0]) / 2), end[1]]), moveTo(end)] }]);
  await waitFor(app, snapped, 10000, "the pointer snapped to the line's end");
  await pointerActions(app, [moveTo(end, 0), release]);
}

function labels(app) {
  return app.execute(`return [...document.querySelectorAll('[data-tv-measure] text')].map((t) => t.textContent)`);
}

async function chooseMeasureTool(app, tool) {
  if (!(await app.execute(`return Boolean(${q('[data-testid="annotation-bar"]')})`))) {
    await click(app, '[data-testid="mode-annotate"]');
    await waitFor(app, q('[data-testid="annotation-bar"]'), 10000, "the annotation bar");
  }
  await click(app, '[data-testid="group-measure-menu"]');
  await click(app, `[data-testid="menu-tool-${tool}"]`);
  await waitFor(app, `${q('[data-testid="measure-bar"]')} && ${q('[data-testid="measure-bar"]')}.dataset.tool === "${tool}"`, 10000, `the measure bar for ${tool}`);
}

async function showMeasureList(app) {
  if (!(await app.execute(`return Boolean(${q('[data-testid="side-panel"]')})`))) await click(app, '[data-testid="panel-toggle"]');
  await click(app, '[data-testid="panel-tab-measure"]');
  await waitFor(app, q('[data-testid="measure-totals"]'), 10000, "the measure list");
}

const totals = (app) => app.execute(`return [...document.querySelectorAll('[data-testid="measure-totals"] > div')].map((d) => d.textContent)`);

function xclipOut() {
  return execFileSync("xclip", ["-selection", "clipboard", "-o"], { timeout: 10000 }).toString();
}

describe("measure bar", () => {
  test("scales, units, calibration, the measurement panel, the measure list and its table, and the scales after reopening", async () => {
    const home = tempDir("measure-bar");
    const file = writeDrawingPdf(path.join(home, "drawing.pdf"), { lines: Object.values(LINES).map(([x0, x1, y]) => [x0, y, x1, y]), rects: [] });
    let app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);

      // Choosing a measure tool on a page without a scale opens the scale dialog by itself.
      await chooseMeasureTool(app, "measureDistance");
      await waitFor(app, q('[data-testid="scale-dialog"]'), 10000, "the scale dialog");
      assert.equal(await textOf(app, '[data-testid="scale-dialog"] h2'), "Scale of page 1");
      assert.equal(await app.execute(`return ${q('[data-testid="scale-dialog"] input[type="text"]')}.value`), "100");
      await saveScreenshot(app, "measure-scale-dialog.png");
      await typeInto(app, '[data-testid="scale-dialog"] input[type="text"]', ENTER);
      await waitFor(app, `!${q('[data-testid="scale-dialog"]')}`, 10000, "the dialog closed");
      await waitForToast(app, /^Scale set to 1:100 \(p\. 1\)$/);
      await dismissToasts(app);
      assert.equal(await textOf(app, '[data-testid="measure-scale"]'), "1:100");

      // 100 pt at 1:100 is 3,528 mm; new measurements take the unit chosen meanwhile.
      await measureLine(app, id, LINES.hundred);
      await waitFor(app, `document.querySelectorAll('[data-tv-measure="distance"]').length === 1`, 10000, "the first measurement");
      assert.deepEqual(await labels(app), ["3,528 mm"]);
      await choose(app, '[data-testid="measure-unit"]', "m");
      await measureLine(app, id, LINES.twoHundred);
      await waitFor(app, `document.querySelectorAll('[data-tv-measure="distance"]').length === 2`, 10000, "the second measurement");
      await choose(app, '[data-testid="measure-unit"]', "cm");
      await measureLine(app, id, LINES.fifty);
      await waitFor(app, `document.querySelectorAll('[data-tv-measure="distance"]').length === 3`, 10000, "the third measurement");
      assert.deepEqual((await labels(app)).sort(), ["176.4 cm", "3,528 mm", "7.056 m"]);
      await saveScreenshot(app, "measure-bar.png");

      // Calibrating: an unreadable answer is refused under the input; 200 pt as 6 m gives 1:85, and the
      // distance tool comes back.
      await click(app, '[data-testid="measure-calibrate"]');
      await waitFor(app, `${q('[data-testid="measure-bar"]')}.dataset.tool === "measureCalibrate" && !${q('[data-testid="measure-width"]')}`, 10000, "calibrating");
      await measureLine(app, id, LINES.calibration);
      await waitFor(app, q('[data-testid="calibrate-dialog"]'), 10000, "the calibration dialog");
      // The dialog keeps clear of the line just drawn.
      const lineY = onPage(await settledPage(app, id), [LINES.calibration[0], LINES.calibration[2]])[1];
      const dialogBox = await app.execute(`const r = ${q('[data-testid="calibrate-dialog"]')}.getBoundingClientRect(); return { top: r.top, bottom: r.bottom }`);
      assert.ok(lineY < dialogBox.top || lineY > dialogBox.bottom, `the line at y ${lineY} is clear of the dialog ${JSON.stringify(dialogBox)}`);
      assert.equal(await textOf(app, '[data-testid="calibrate-dialog"] .tv-dialog-message'), "Enter the real length of the line measured on page 1");
      await typeInto(app, '[data-testid="calibrate-dialog"] input', "six metres");
      await click(app, '[data-testid="calibrate-dialog"] .tv-button-primary');
      await waitFor(app, q('[data-testid="calibrate-dialog"] [role="alert"]'), 10000, "the length refused");
      assert.match(await textOf(app, '[data-testid="calibrate-dialog"] [role="alert"]'), /^The length cannot be read/);
      await saveScreenshot(app, "measure-calibrate-invalid.png");
      await typeInto(app, '[data-testid="calibrate-dialog"] input', "6m" + ENTER);
      await waitForToast(app, /^Scale set to 1:85 \(p\. 1\)$/);
      await waitFor(app, `${q('[data-testid="measure-bar"]')} && ${q('[data-testid="measure-bar"]')}.dataset.tool === "measureDistance"`, 10000, "the distance tool again");
      assert.equal(await textOf(app, '[data-testid="measure-scale"]'), "1:85");
      assert.equal(await app.execute(`return document.querySelectorAll('[data-tv-measure]').length`), 3, "calibrating adds no measurement");
      await dismissToasts(app);

      // Back to 1:100 through the scale button.
      await click(app, '[data-testid="measure-scale"]');
      await typeInto(app, '[data-testid="scale-dialog"] input[type="text"]', "1:100" + ENTER);
      await waitFor(app, `${q('[data-testid="measure-scale"]')}.textContent === "1:100"`, 10000, "the scale 1:100 again");
      await dismissToasts(app);

      // The measure list: rows in page order, totals in the preference unit (cm).
      await showMeasureList(app);
      const rowTexts = await app.execute(`return [...document.querySelectorAll('[data-testid="measure-entry"]')].map((e) => e.textContent)`);
      assert.deepEqual(rowTexts, ["Distance · p. 1 · 1:1003,528 mm", "Distance · p. 1 · 1:1007.056 m", "Distance · p. 1 · 1:100176.4 cm"]);
      assert.deepEqual(await totals(app), ["Distance total (3): 1,234.7 cm"]);

      // A click on a row selects the measurement: the selection menu shows its panel; a unit chosen
      // there recomputes the label.
      await click(app, '[data-testid="measure-entry"]');
      await waitFor(app, q('[data-testid="measure-panel"]'), 10000, "the measurement panel");
      assert.equal(await textOf(app, '[data-testid="measure-panel-value"]'), "3,528 mm");
      assert.match(await textOf(app, '[data-testid="measure-panel"]'), /Distance3,528 mm \(scale 1:100\)/);
      assert.equal(await app.execute(`return ${q('[data-testid="measure-entry"]')}.getAttribute("aria-pressed")`), "true");
      await saveScreenshot(app, "measure-panel.png");
      await choose(app, '[data-testid="measure-panel-unit"]', "m");
      await waitFor(app, `${q('[data-testid="measure-panel-value"]')}.textContent === "3.528 m"`, 10000, "the panel in metres");
      await waitFor(app, `[...document.querySelectorAll('[data-tv-measure] text')].some((t) => t.textContent === "3.528 m")`, 10000, "the label in metres");
      await saveScreenshot(app, "measure-list.png");

      // The table goes to the system clipboard: tab between cells, CR LF between rows.
      await click(app, '[data-testid="measure-copy"]');
      await waitForToast(app, /^3 measurements copied$/);
      const table = xclipOut();
      assert.deepEqual(table.split("\r\n"), [
        "Page\tKind\tValue\tUnit\tScale\tPerimeter (area)",
        "1\tDistance\t352.778\tcm\t1:100\t",
        "1\tDistance\t705.556\tcm\t1:100\t",
        "1\tDistance\t176.389\tcm\t1:100\t",
      ]);
      await dismissToasts(app);

      await ctrlKey(app, "s");
      await waitForToast(app, /^Saved drawing\.pdf/);
      await app.stop();

      // Another profile (no stored scales) opens the saved file: the measurements give their page its
      // scale back, so no dialog opens, and the totals are the same.
      app = await launch({ home: tempDir("measure-bar-again"), env: EN });
      await openThroughDialog(app, [file]);
      await waitForPage(app);
      await chooseMeasureTool(app, "measureArea");
      await waitFor(app, `${q('[data-testid="measure-scale"]')}.textContent === "1:100"`, 10000, "the scale from the measurements");
      assert.equal(await app.execute(`return Boolean(${q('[data-testid="scale-dialog"]')})`), false, "no scale dialog for a page with a scale");
      await showMeasureList(app);
      assert.deepEqual(await totals(app), ["Distance total (3): 12,347 mm"]);
    } finally {
      await saveScreenshot(app, "measure-bar-last.png").catch(() => undefined);
      await app.stop();
    }
  });

  // The same screens in Japanese and Mongolian: the dialog's title, the bar's captions and a measured
  // label in the page's language, with screenshots to look at.
  for (const [language, code, title, caption] of [
    ["ja", "ja_JP", "1 ページの縮尺", "縮尺"],
    ["mn", "mn_MN", "1-р хуудасны масштаб", "Масштаб"],
  ]) {
    test(`the scale dialog, the measure bar and the measure list in ${language}`, async () => {
      const home = tempDir(`measure-bar-${language}`);
      const file = writeDrawingPdf(path.join(home, "図面.pdf"), { lines: Object.values(LINES).map(([x0, x1, y]) => [x0, y, x1, y]), rects: [] });
      const app = await launch({ home, env: { LANGUAGE: code } });
      try {
        await openThroughDialog(app, [file]);
        const id = await waitForPage(app);
        await chooseMeasureTool(app, "measureDistance");
        await waitFor(app, q('[data-testid="scale-dialog"]'), 10000, "the scale dialog");
        assert.equal(await textOf(app, '[data-testid="scale-dialog"] h2'), title);
        await saveScreenshot(app, `measure-scale-dialog-${language}.png`);
        await typeInto(app, '[data-testid="scale-dialog"] input[type="text"]', ENTER);
        await waitFor(app, `!${q('[data-testid="scale-dialog"]')}`, 10000, "the dialog closed");
        await dismissToasts(app);
        assert.equal(await textOf(app, '[data-testid="measure-bar"] .tv-caption'), caption);
        await measureLine(app, id, LINES.hundred);
        await waitFor(app, `[...document.querySelectorAll('[data-tv-measure] text')].some((t) => t.textContent === "3,528 mm")`, 10000, "the measured label");
        await showMeasureList(app);
        await saveScreenshot(app, `measure-bar-${language}.png`);
      } finally {
        await app.stop();
      }
    });
  }
});
