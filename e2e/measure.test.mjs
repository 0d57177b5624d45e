// Measuring a vector drawing in the real window: the snap marker names the point the pointer snaps
// to, distances (two clicks, a drag, Alt without snapping), a perimeter, an area and an angle are
// drawn with their labels, saved, and drawn again by the measurement renderer after reopening.
import assert from "node:assert/strict";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, dismissToasts, openThroughDialog, saveScreenshot, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { moveTo, onPage, pointerActions, press, release, savedAnnotations, settledPage, SHEET, writeDrawingPdf } from "./lib/measure_drawing.mjs";

const EN = { LANGUAGE: "en_US" };
const ALT = "\uE00A";

async function annotateMode(app) {
  if (await app.execute(`return !!document.querySelector('[data-testid="annotation-bar"]')`)) return;
  await (await app.findElement('[data-testid="mode-annotate"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="annotation-bar"]')`, 10000, "the annotation bar");
}

// Picks a measure tool from the palette's measure group.
async function chooseMeasureTool(app, id) {
  await annotateMode(app);
  const pressed = `(() => { const b = document.querySelector('[data-testid="group-measure-main"]'); return b && b.dataset.tool === "${id}" && b.getAttribute("aria-pressed") === "true"; })()`;
  if (await app.execute(`return ${pressed}`)) return;
  await (await app.findElement('[data-testid="group-measure-menu"]')).click();
  await (await app.findElement(`[data-testid="menu-tool-${id}"]`)).click();
  await waitFor(app, pressed, 10000, `tool ${id} pressed`);
}

// The lines the page logs through console.info and console.error, kept from now on.
function recordConsole(app) {
  return app.execute(`if (!window.__tvInfo) { window.__tvInfo = [];
    for (const level of ["info", "error"]) { const log = console[level].bind(console);
      console[level] = (...args) => { window.__tvInfo.push(args.map(String).join(" ")); log(...args); }; } }`);
}

function geometryLogged(app) {
  return waitFor(app, `window.__tvInfo.find((l) => /^\\[measure\\] page 1: \\d+ segments in \\d+ ms$/.test(l))`, 20000, "the page geometry's console line");
}

const labels = (app) => app.execute(`return [...document.querySelectorAll('svg[data-tv-measure]')].map((s) => s.dataset.tvMeasure + " " + s.querySelector("text").textContent).sort()`);

const click = (p) => [moveTo(p), press, release];

// A point 2 pt off each corner and line end: within the snapping distance at any zoom the window shows.
const near = ([x, y]) => [x + 2, y + 1.5];

const EXPECTED = [
  "angle 90.0°",
  "area 0.0025 ㎡",
  "distance 106 mm", // 300 pt at 1:1
  "distance 28 mm", // 79.4 pt, not snapped
  "distance 71 mm", // 200 pt
  "perimeter 88 mm", // 50 + 200 pt
];

describe("measuring a drawing", () => {
  test("snapped measurements are drawn with their labels, saved and drawn again after reopening", async () => {
    const home = tempDir("measure");
    const file = writeDrawingPdf(path.join(home, "measure.pdf"));
    let app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await recordConsole(app);
      await chooseMeasureTool(app, "measureDistance");
      // The page has no scale yet, so the measure bar asks for one: the drawing is at 1:1.
      const ratio = '[data-testid="scale-dialog"] input[type="text"]';
      await waitFor(app, `document.querySelector('${ratio}')`, 10000, "the scale dialog");
      await app.execute(`document.querySelector('${ratio}').select()`);
      await (await app.findElement(ratio)).sendKeys("1\uE007");
      await waitForToast(app, /^Scale set to 1:1 /);
      await dismissToasts(app);
      let box = await settledPage(app, id);
      const px = (p) => onPage(box, p);

      // The first move over the page reads its lines; then the marker names the point the pointer
      // would snap to, centred on it.
      await pointerActions(app, [moveTo(px([500, 700]))]);
      await geometryLogged(app);
      for (const [pointer, kind, label, point] of [
        [[102, 101.5], "end", "端点", [100, 100]],
        [[201.5, 101.5], "intersection", "交点", [200, 100]],
        [[251.5, 101.5], "mid", "中点", [250, 100]],
        [[330, 101.5], "on", "線上", [330, 100]],
      ]) {
        await pointerActions(app, [moveTo(px(pointer))]);
        const shown = await waitFor(
          app,
          `(() => { const m = document.querySelector('[data-testid="snap-marker"][data-kind="${kind}"]'); if (!m) return null;
            const r = m.querySelector("svg").getBoundingClientRect(); return { text: m.textContent, x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`,
          20000,
          `the ${kind} marker`,
        );
        assert.equal(shown.text, label);
        const [cx, cy] = [box.x + point[0] * box.scale, box.y + point[1] * box.scale];
        assert.ok(Math.abs(shown.x - cx) <= 1.5 && Math.abs(shown.y - cy) <= 1.5, `${kind} marker at ${shown.x},${shown.y}, point at ${cx},${cy}`);
      }

      // Distance by two clicks near the ends of the long line; the hint reads the length meanwhile.
      await pointerActions(app, [...click(px(near([100, 100]))), moveTo(px(near([400, 100])))]);
      await waitFor(app, `document.querySelector(".tv-hint b")?.textContent === "106 mm"`, 10000, "the live readout");
      await waitFor(app, `document.querySelector('svg[data-tv-measure="distance"] text')?.textContent === "106 mm"`, 10000, "the preview with its label");
      await saveScreenshot(app, "measure-drawing-distance.png");
      await pointerActions(app, click(px(near([400, 100]))));
      await waitFor(app, `document.querySelectorAll('svg[data-tv-measure="distance"]').length === 1`, 10000, "the first distance");
      assert.equal(await app.execute(`return document.querySelector(".tv-hint b")`), null, "the readout goes with the finished measurement");

      // Distance by a drag along the vertical line; with Alt held the points stay where they are.
      await pointerActions(app, [moveTo(px(near([200, 50]))), press, moveTo(px([203, 150])), moveTo(px(near([200, 250]))), release]);
      await pointerActions(app, [...click(px([203, 153])), ...click(px([203, 232.4]))], { hold: ALT });
      await waitFor(app, `document.querySelectorAll('svg[data-tv-measure="distance"]').length === 3`, 10000, "three distances");

      // An area closed on its first corner, an angle on its third point, a perimeter ended by a right
      // click (raised from the page: the driver cannot release a right button it pressed).
      await chooseMeasureTool(app, "measureArea");
      await pointerActions(app, [...[[100, 400], [300, 400], [300, 500], [100, 500], [100, 400]].flatMap((p) => click(px(near(p))))]);
      await chooseMeasureTool(app, "measureAngle");
      await pointerActions(app, [...click(px(near([300, 400]))), ...click(px(near([100, 400]))), ...click(px(near([100, 500])))]);
      await chooseMeasureTool(app, "measurePerimeter");
      await pointerActions(app, [...click(px(near([200, 50]))), ...click(px(near([200, 100]))), ...click(px(near([400, 100])))]);
      const [rx, ry] = px(near([400, 100]));
      await app.execute(`document.elementFromPoint(${rx}, ${ry}).dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: ${rx}, clientY: ${ry}, button: 2 }))`);
      await waitFor(app, `document.querySelectorAll('svg[data-tv-measure]').length === 6`, 10000, "six measurements");
      assert.deepEqual(await labels(app), EXPECTED);

      await chooseMeasureTool(app, "measureDistance");
      await pointerActions(app, [moveTo(px(near([400, 100])))]);
      await waitFor(app, `document.querySelector('[data-testid="snap-marker"][data-kind="end"]')`, 10000, "the marker on the line's end");
      await saveScreenshot(app, "measure-drawn.png");

      await ctrlKey(app, "s");
      await waitForToast(app, /^Saved measure\.pdf/);
      await dismissToasts(app);
      const saved = savedAnnotations(file);
      const measured = saved.filter((a) => a.custom.tvMeasure).map((a) => `${a.subtype} ${a.custom.tvMeasure.kind} ${a.custom.tvMeasure.text}`);
      assert.deepEqual(measured.sort(), [
        "/Line distance 106 mm",
        "/Line distance 28 mm",
        "/Line distance 71 mm",
        "/PolyLine angle 90.0°",
        "/PolyLine perimeter 88 mm",
        "/Polygon area 0.0025 ㎡",
      ]);
      const lineOf = (text) => saved.find((a) => a.custom.tvMeasure?.text === text).dict["/L"].map(Number);
      lineOf("106 mm").forEach((v, i) => assert.ok(Math.abs(v - [100, SHEET.height - 100, 400, SHEET.height - 100][i]) < 0.01, `snapped end ${lineOf("106 mm")}`));
      const unsnapped = lineOf("28 mm");
      assert.ok(Math.abs(unsnapped[0] - 203) < 1 && Math.abs(unsnapped[2] - 203) < 1, `Alt keeps the points off the line: ${unsnapped}`);

      // Reopened in a new window, the measurements are drawn by their renderer from the saved data,
      // and measuring reads the page's lines again.
      await app.stop();
      app = await launch({ home, env: EN });
      await openThroughDialog(app, [file]);
      const again = await waitForPage(app);
      await waitFor(app, `document.querySelectorAll('svg[data-tv-measure]').length === 6`, 15000, "the measurements after reopening");
      assert.deepEqual(await labels(app), EXPECTED);
      await recordConsole(app);
      await chooseMeasureTool(app, "measureDistance");
      box = await settledPage(app, again);
      await pointerActions(app, [moveTo(onPage(box, [500, 700]))]);
      await geometryLogged(app);
      await pointerActions(app, [moveTo(onPage(box, near([200, 50])))]);
      await waitFor(app, `document.querySelector('[data-testid="snap-marker"][data-kind="end"]')`, 20000, "snapping after reopening");
      await saveScreenshot(app, "measure-reopened.png");

      // Calibrating measures without adding a measurement: its tool is used once and asks for the real
      // length; cancelled, the distance tool is back.
      await chooseMeasureTool(app, "measureCalibrate");
      await pointerActions(app, [...click(onPage(box, near([100, 100]))), ...click(onPage(box, near([400, 100])))]);
      await waitFor(app, `document.querySelector('[data-testid="calibrate-dialog"]')`, 10000, "the calibration question");
      await (await app.findElement('[data-testid="calibrate-dialog"] .tv-button:not(.tv-button-primary)')).click();
      await waitFor(app, `!document.querySelector('[data-testid="calibrate-dialog"]') && document.querySelector('[data-testid="measure-bar"]')?.dataset.tool === "measureDistance"`, 10000, "the distance tool back");
      assert.equal(await app.execute(`return document.querySelectorAll('svg[data-tv-measure]').length`), 6);
      assert.equal(await app.execute(`return window.__tvDocuments().docs[0].dirty`), false, "calibrating changed nothing");
      await (await app.findElement('[data-testid="tool-select"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="group-measure-main"]').getAttribute("aria-pressed") !== "true"`, 10000, "the measure tool off");
      // Without the measure bar the page moves up.
      box = await settledPage(app, again);

      // A click selects a measurement without changing it.
      await pointerActions(app, click(onPage(box, [300, 100])));
      await waitFor(app, `document.querySelector("[data-tv-menu]")`, 10000, "the selection menu");
      await saveScreenshot(app, "measure-selected.png");
      assert.equal(await app.execute(`return window.__tvDocuments().docs[0].dirty`), false, "selecting changed nothing");
    } catch (failure) {
      console.log("page log:", await app.execute(`return window.__tvInfo`).catch(() => null));
      throw failure;
    } finally {
      await saveScreenshot(app, "measure-last.png").catch(() => undefined);
      await app.stop();
    }
  });
});
