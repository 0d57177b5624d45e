// The millimetre grid in the real window: its menu, the overlay while annotating (and only then) at
// the spacing the zoom gives, a rectangle drawn at arbitrary points landing on grid steps, a dragged
// annotation's corner landing on the grid, and a saved file that carries none of it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { ctrlKey, dismissToasts, openThroughDialog, saveScreenshot, screenshotDir, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { decodePng } from "./lib/png.mjs";
import { PAGE, writeTextPdf } from "./lib/text_pdf.mjs";
import { settledPage } from "./lib/pages.mjs";

const EN = { LANGUAGE: "en_US" };
const MM = 72 / 25.4;
const STEP = 5 * MM;

// The page's box in viewport pixels once the layout has settled (the annotation bar moves it).
async function pageBox(app, id) {
  const box = await settledPage(app, id, 0, PAGE.width);
  return { ...box, zoom: box.scale };
}

const move = (x, y) => ({ type: "pointerMove", duration: 30, origin: "viewport", x: Math.round(x), y: Math.round(y) });

// A pointer drag between two page points.
async function drag(app, box, from, to) {
  const [x0, y0] = [box.x + from[0] * box.zoom, box.y + from[1] * box.zoom];
  const [x1, y1] = [box.x + to[0] * box.zoom, box.y + to[1] * box.zoom];
  await app.performActions([
    { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [move(x0, y0), { type: "pointerDown", button: 0 }, move((x0 + x1) / 2, (y0 + y1) / 2), move(x1, y1), { type: "pointerUp", button: 0 }] },
  ]);
  await app.releaseActions();
}

const marks = (app, id) => app.execute(`return window.__tvMarks.list(${JSON.stringify(id)})`);
const steps = (v) => v / STEP;
const onGrid = (v) => Math.abs(steps(v) - Math.round(steps(v))) < 1e-6;

const overlays = (app) => app.execute(`return document.querySelectorAll('[data-testid="grid-overlay"]').length`);

async function setMode(app, mode) {
  await (await app.findElement(`[data-testid="mode-${mode}"]`)).click();
  await waitFor(app, `document.querySelector('[data-testid="mode-${mode}"]').getAttribute("aria-pressed") === "true"`, 10000, `${mode} mode`);
}

// The x of every column of a screenshot row that is tinted blue like the grid's lines, split into the
// strong (darker) and the fine ones.
function gridColumns(image, y, from, to) {
  const strong = [];
  const fine = [];
  for (let x = Math.ceil(from); x < Math.floor(to); x++) {
    const i = (y * image.width + x) * image.channels;
    const [r, g, b] = [image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]];
    if (b - r > 35) strong.push(x);
    else if (b - r > 8 && b > 200) fine.push(x);
  }
  return { strong, fine };
}

// Pixels of a rendering inside page rows y0..y1 (points from the top) that are not white.
function inkBetween(image, y0, y1, dpi) {
  const s = dpi / 72;
  let ink = 0;
  for (let y = Math.floor(y0 * s); y < Math.min(image.height, Math.ceil(y1 * s)); y++) {
    for (let x = 0; x < image.width; x++) {
      const i = (y * image.width + x) * image.channels;
      if (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2] < 750) ink++;
    }
  }
  return ink;
}

describe("millimetre grid", () => {
  test("menu, overlay while annotating, drawing and dragging onto 5 mm steps, nothing of it saved", async () => {
    const home = tempDir("grid");
    const file = writeTextPdf(path.join(home, "grid.pdf"), [["Grid"]]);
    const app = await launch({ home, env: EN });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      await setMode(app, "annotate");
      assert.equal(await overlays(app), 0, "no overlay while the grid is off");

      // The menu: 5 mm with snapping; 60 typed as the spacing is refused and 5 mm stays.
      const menuButton = await app.findElement('[data-testid="grid-menu"]');
      assert.equal(await menuButton.attribute("aria-pressed"), "false");
      await menuButton.click();
      await waitFor(app, `document.querySelector('[data-testid="grid-menu-panel"]')`, 10000, "the grid menu");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="grid-snap"]').disabled`), true, "snapping needs a grid");
      await (await app.findElement('[data-testid="grid-step-5"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="grid-step-5"]').getAttribute("aria-pressed") === "true"`, 10000, "5 mm pressed");
      await (await app.findElement('[data-testid="grid-snap"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="grid-snap"]').checked`, 10000, "snapping on");
      const spacing = await app.findElement('[data-testid="grid-spacing"]');
      await spacing.click();
      await app.performActions([{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: "a" }, { type: "keyUp", value: "a" }, { type: "keyUp", value: "\uE009" }] }]);
      await spacing.sendKeys("60");
      await app.pressKeys(["\uE004"]);
      const message = await waitFor(app, `document.querySelector('[data-testid="grid-range"]')?.textContent`, 10000, "the range message");
      assert.equal(message, "Enter a spacing from 0.5 to 50 mm");
      assert.deepEqual(JSON.parse(await app.execute(`return localStorage.getItem("tavlendo.grid.v1")`)), { mm: 5, snap: true });
      assert.equal(await app.execute(`return document.querySelector('[data-testid="grid-step-5"]').getAttribute("aria-pressed")`), "true");
      assert.equal(await menuButton.attribute("aria-pressed"), "true");
      await saveScreenshot(app, "grid-menu.png");
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="grid-menu-panel"]')`, 10000, "the menu closed");

      // The overlay: over the page while annotating, gone in view mode, back again.
      await waitFor(app, `document.querySelector('[data-testid="grid-overlay"]')`, 10000, "the grid overlay");
      await setMode(app, "view");
      await waitFor(app, `!document.querySelector('[data-testid="grid-overlay"]')`, 10000, "no overlay in view mode");
      await setMode(app, "annotate");
      await waitFor(app, `document.querySelector('[data-testid="grid-overlay"]')`, 10000, "the overlay back");

      // Its lines on screen: strong ones every 10 mm at the zoom, fine ones between, from the page's
      // left edge to its right without drifting.
      const box = await pageBox(app, id);
      const shot = await saveScreenshot(app, "grid-overlay.png");
      assert.equal(shot.width, await app.execute("return innerWidth"), "one screenshot pixel per CSS pixel");
      // A row halfway between two horizontal lines, in the empty lower half of the page.
      const row = Math.round(box.y + 40.5 * STEP * box.zoom);
      const { strong, fine } = gridColumns(shot, row, box.x, box.x + box.w);
      const tenMm = 10 * MM * box.zoom;
      assert.ok(strong.length >= Math.floor(box.w / tenMm) - 1, `strong lines every 10 mm (${strong.length})`);
      assert.ok(Math.abs(strong[0] - box.x) <= 1.5, `the first strong line at the page's left edge (${strong[0]} vs ${box.x})`);
      for (const [n, x] of strong.entries()) {
        assert.ok(Math.abs(x - (box.x + n * tenMm)) <= 1.5, `strong line ${n} at ${x}, expected ${box.x + n * tenMm}`);
      }
      const midway = fine.filter((x) => strong.some((s) => Math.abs(x - (s + tenMm / 2)) <= 1.5));
      assert.ok(midway.length >= strong.length - 2, `fine lines halfway between the strong ones (${midway.length})`);

      // A rectangle drawn between arbitrary points lands on 5 mm steps.
      // The tool's settings row appears above the pages and moves them down.
      await app.execute(`window.__tvMarks.tool(${JSON.stringify(id)}, "square")`);
      await waitFor(app, `document.querySelector('[data-testid="settings-row"][data-tool="square"]')`, 10000, "the rectangle tool's settings");
      await drag(app, await pageBox(app, id), [103, 203], [251, 318]);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 1 && !window.__tvMarks.pending(${JSON.stringify(id)})`, 10000, "the rectangle");
      const [square] = await marks(app, id);
      const pad = square.strokeWidth / 2;
      const { origin, size } = square.rect;
      const corners = [origin.x + pad, origin.y + pad, origin.x + size.width - pad, origin.y + size.height - pad];
      assert.ok(corners.every(onGrid), `rectangle corners on 5 mm steps: ${corners.map(steps).join(", ")}`);
      assert.deepEqual(corners.map((v) => Math.round(steps(v))), [7, 14, 18, 22]);

      // An annotation off the grid, dragged: its top left corner lands on the grid.
      await app.execute(`window.__tvMarks.tool(${JSON.stringify(id)}, null)`);
      await waitFor(app, `!document.querySelector('[data-testid="settings-row"][data-tool="square"]')`, 10000, "the tool off");
      const loose = await app.execute(`return window.__tvMarks.addSquare(${JSON.stringify(id)}, 0, 301.3, 421.7, 60, 40)`);
      await waitFor(app, `!window.__tvMarks.pending(${JSON.stringify(id)})`, 10000, "the square written");
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(loose)}])`);
      await drag(app, await pageBox(app, id), [331, 441], [368, 464]);
      const moved = await waitFor(
        app,
        `(() => { const m = window.__tvMarks.list(${JSON.stringify(id)}).find((a) => a.id === ${JSON.stringify(loose)});
          return m.rect.origin.x !== 301.3 && !window.__tvMarks.pending(${JSON.stringify(id)}) ? m.rect : null; })()`,
        10000,
        "the square moved",
      );
      assert.ok(onGrid(moved.origin.x) && onGrid(moved.origin.y), `dragged corner on the grid: ${steps(moved.origin.x)}, ${steps(moved.origin.y)}`);
      assert.deepEqual([Math.round(steps(moved.origin.x)), Math.round(steps(moved.origin.y))], [24, 31]);
      assert.deepEqual(moved.size, { width: 60, height: 40 });
      await saveScreenshot(app, "grid-drawn.png");

      // Saved: the two rectangles and nothing of the grid.
      await ctrlKey(app, "s");
      await waitForToast(app, /^Saved grid\.pdf/);
      await dismissToasts(app);
      const json = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString());
      const annots = Object.values(json.qpdf[1]).map((o) => o.value).filter((v) => v && typeof v === "object" && v["/Type"] === "/Annot");
      assert.deepEqual(annots.map((a) => a["/Subtype"]), ["/Square", "/Square"]);
      assert.ok(!fs.readFileSync(file).includes("grid-overlay"));
      const prefix = path.join(screenshotDir, "grid-saved");
      execFileSync("pdftoppm", ["-r", "72", "-f", "1", "-l", "1", "-singlefile", "-png", file, prefix]);
      const rendering = decodePng(fs.readFileSync(`${prefix}.png`));
      // Below the annotations the page stays white: no grid lines were written into it.
      assert.equal(inkBetween(rendering, 490, PAGE.height, 72), 0);
    } finally {
      await app.stop();
    }
  });
});
