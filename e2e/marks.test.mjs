// Stamps, the pointer, snapshots, redaction and the annotation clipboard in the real window: what is
// placed is saved into the file and drawn where it was put; what only shows (the pointer) changes
// nothing; redaction removes the text for good.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { clickDialogButton, ctrlKey, dismissToasts, openThroughDialog, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { decodePng } from "./lib/png.mjs";
import { PAGE, writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US", USER: "tester" };
const STAMP = 13;
const SQUARE = 5;

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  return decodePng(png);
}

// The page's box on the screen and its scale (screen px per point).
async function pageBox(app, id, pageIndex = 0) {
  const box = await waitFor(
    app,
    `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="${pageIndex}"]');
      if (!p) return null; const r = p.getBoundingClientRect(); return r.width > 0 ? { x: r.left, y: r.top, w: r.width, h: r.height } : null; })()`,
    10000,
    `page ${pageIndex} box`,
  );
  return { ...box, scale: box.w / PAGE.width };
}

const at = (box, x, y) => ({ x: Math.round(box.x + x * box.scale), y: Math.round(box.y + y * box.scale) });
const move = (p, duration = 30) => ({ type: "pointerMove", duration, origin: "viewport", x: p.x, y: p.y });
const mouse = (app, actions) => app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }]);

async function click(app, p) {
  await mouse(app, [move(p), { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }]);
  await app.releaseActions();
}

async function drag(app, from, to, steps = 6) {
  const actions = [move(from), { type: "pointerDown", button: 0 }];
  for (let i = 1; i <= steps; i++) actions.push(move({ x: Math.round(from.x + ((to.x - from.x) * i) / steps), y: Math.round(from.y + ((to.y - from.y) * i) / steps) }, 20));
  actions.push({ type: "pointerUp", button: 0 });
  await mouse(app, actions);
  await app.releaseActions();
}

// As JSON text: the driver then has one string to hand back, whatever the objects hold.
async function marks(app, id) {
  return JSON.parse(await app.execute(`return JSON.stringify(window.__tvMarks.list(${JSON.stringify(id)}))`));
}

async function openDoc(app, file) {
  await openThroughDialog(app, [file]);
  return waitForPage(app);
}

// Stamps, signatures and redaction sit on the annotation bar of annotate mode.
async function annotateMode(app) {
  if ((await app.execute(`return document.querySelector('[data-testid="mode-annotate"]').getAttribute("aria-pressed")`)) !== "true") {
    await (await app.findElement('[data-testid="mode-annotate"]')).click();
  }
  await app.findElement('[data-testid="annotation-bar"]');
}

async function saveWithCtrlS(app, name) {
  await ctrlKey(app, "s");
  await waitForToast(app, new RegExp(`^Saved ${name.replace(".", "\\.")}`));
  await waitFor(app, `!window.__tvDocuments().docs.find((d) => d.name === ${JSON.stringify(name)}).dirty`, 10000, "clean after the save");
}

// The page drawn by pdftoppm at 72 dpi (one pixel per point).
function rendered(file) {
  const out = path.join(path.dirname(file), `render-${Date.now()}`);
  execFileSync("pdftoppm", ["-r", "72", "-png", "-f", "1", "-l", "1", "-singlefile", file, out]);
  return decodePng(fs.readFileSync(`${out}.png`));
}

// Red pixels (stamp red) in a box of the rendering around a point, in points.
function redAround(image, cx, cy, half) {
  let red = 0;
  for (let y = Math.max(0, Math.round(cy - half)); y < Math.min(image.height, Math.round(cy + half)); y++) {
    for (let x = Math.max(0, Math.round(cx - half)); x < Math.min(image.width, Math.round(cx + half)); x++) {
      const i = (y * image.width + x) * image.channels;
      if (image.pixels[i] > 150 && image.pixels[i + 1] < 110 && image.pixels[i + 2] < 110) red++;
    }
  }
  return red;
}

const near = (a, b, tolerance, what) => assert.ok(Math.abs(a - b) <= tolerance, `${what}: ${a} is not within ${tolerance} of ${b}`);

describe("stamps", () => {
  test("without USER the user is the account's name; the stamp menu opens under its button", async () => {
    const home = tempDir("stamps-user");
    const file = writeTextPdf(path.join(home, "user.pdf"), [["Who stamps"]]);
    // A desktop session need not export USER: the password database names the person.
    const app = await launch({ home, env: { LANGUAGE: "en_US", USER: undefined } });
    try {
      const account = os.userInfo().username;
      const id = await openDoc(app, file);
      await annotateMode(app);
      for (const size of [{ width: 1366, height: 768 }, { width: 1600, height: 900 }]) {
        await app.setWindowRect(size);
        await (await app.findElement('[data-testid="stamp-menu-button"]')).click();
        await app.findElement('[data-testid="stamp-menu"]');
        await waitFor(app, `document.querySelector('[data-testid="date-stamp-hint"]').textContent.includes(${JSON.stringify(`“${account}”`)})`, 10000, "the hint with the account's name");
        const place = await app.execute(`const b = document.querySelector('[data-testid="stamp-menu-button"]').getBoundingClientRect();
          const m = document.querySelector('[data-testid="stamp-menu"]').getBoundingClientRect();
          return { button: { left: b.left, right: b.right, bottom: b.bottom }, menu: { left: m.left, right: m.right, top: m.top }, width: window.innerWidth };`);
        await saveScreenshot(app, `stamp-menu-under-button-${size.width}.png`);
        assert.ok(place.menu.top >= place.button.bottom && place.menu.top - place.button.bottom <= 10, `the menu starts just below the button: ${JSON.stringify(place)}`);
        // Its left edge under the button's, unless the window's right edge pushes it in.
        const fits = place.button.left + (place.menu.right - place.menu.left) <= place.width - 8;
        if (fits) assert.ok(Math.abs(place.menu.left - place.button.left) <= 1, `the menu under its button: ${JSON.stringify(place)}`);
        else assert.ok(place.menu.left <= place.button.left && place.menu.right >= place.button.right, `the menu still spans its button: ${JSON.stringify(place)}`);
        await app.pressKeys(["\uE00C"]);
        await waitFor(app, `!document.querySelector('[data-testid="stamp-menu"]')`, 10000, "the menu closed");
      }
      // The author of what the person adds is the person.
      await app.execute(`window.__tvMarks.addSquare(arguments[0], 0, 100, 100, 50, 30)`, id);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 1`, 10000, "the square");
      assert.equal((await app.execute(`return window.__tvMarks.list(arguments[0])[0].author`, id)), account);
    } finally {
      await app.stop();
    }
  });

  test("a date seal and a box stamp placed, saved, and drawn red where they were put", async () => {
    const home = tempDir("stamps");
    const file = writeTextPdf(path.join(home, "stamps.pdf"), [["Stamp me", "second line"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await annotateMode(app);
      await (await app.findElement('[data-testid="stamp-menu-button"]')).click();
      await app.findElement('[data-testid="stamp-menu"]');
      const note = await (await app.findElement(".tv-stamp-menu .tv-popover-note")).text();
      assert.match(note, /“tester”/, "the note names the user");
      await saveScreenshot(app, "stamp-menu.png");

      await (await app.findElement('[data-testid="stamp-date"]')).click();
      await waitForToast(app, /^Click where “Date seal” goes/);
      let box = await pageBox(app, id);
      // The ghost follows the pointer before the click.
      await mouse(app, [move(at(box, 140, 200)), move(at(box, 150, 210))]);
      await waitFor(app, `document.querySelector('.tv-page[data-page-index="0"] img[src^="data:image/png"]')`, 10000, "the ghost image");
      await click(app, at(box, 150, 210));
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 1`, 10000, "the date seal");

      await annotateMode(app);
      await (await app.findElement('[data-testid="stamp-menu-button"]')).click();
      await (await app.findElement('[data-testid="stamp-approved"]')).click();
      await waitForToast(app, /^Click where “Approved” goes/);
      box = await pageBox(app, id);
      await mouse(app, [move(at(box, 390, 500)), move(at(box, 400, 500))]);
      await click(app, at(box, 400, 500));
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 2`, 10000, "the box stamp");
      await app.pressKeys(["\uE00C"]);

      const placed = await marks(app, id);
      assert.deepEqual(
        placed.map((m) => m.type),
        [STAMP, STAMP],
      );
      const [seal, approved] = placed;
      near(seal.rect.size.width, 45, 0.5, "seal width");
      near(seal.rect.origin.x + seal.rect.size.width / 2, 150, 3, "seal centre x");
      near(approved.rect.size.width, 72, 0.5, "box width");
      near(approved.rect.size.height, 27, 0.5, "box height");
      await saveWithCtrlS(app, "stamps.pdf");
      await dismissToasts(app);
      await saveScreenshot(app, "stamps-saved.png");
      const image = rendered(file);
      const sealCentre = { x: seal.rect.origin.x + seal.rect.size.width / 2, y: seal.rect.origin.y + seal.rect.size.height / 2 };
      const boxCentre = { x: approved.rect.origin.x + approved.rect.size.width / 2, y: approved.rect.origin.y + approved.rect.size.height / 2 };
      assert.ok(redAround(image, sealCentre.x, sealCentre.y, 22) > 80, "the seal is red in the saved file");
      assert.ok(redAround(image, boxCentre.x, boxCentre.y, 14) > 80, "the box stamp is red in the saved file");
      assert.equal(redAround(image, 300, 700, 40), 0, "nothing red elsewhere");
    } finally {
      await app.stop();
    }
  });
});

describe("pointer, snapshot and redaction", () => {
  test("a pointer trail shows and fades; the document stays unchanged", async () => {
    const home = tempDir("pointer");
    const file = writeTextPdf(path.join(home, "pointer.pdf"), [["Point at this"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await (await app.findElement('[data-testid="pointer-button"]')).click();
      await app.findElement('[data-testid="pointer-layer"]');
      assert.equal(await (await app.findElement('[data-testid="mode-hint"]')).text(), "Drag to draw red trails (Esc ends)");
      const box = await pageBox(app, id);
      await drag(app, at(box, 100, 100), at(box, 300, 160));
      const drawnAt = Date.now();
      await waitFor(app, `document.querySelector('[data-testid="pointer-layer"]').dataset.trails === "1"`, 2000, "a trail");
      const shot = await saveScreenshot(app, "pointer-trail.png");
      assert.ok(shot.width > 0);
      await waitFor(app, `document.querySelector('[data-testid="pointer-layer"]').dataset.trails === "0"`, 5000, "the trail to fade");
      assert.ok(Date.now() - drawnAt >= 1500, "the trail stays at least 1.5 s");
      const doc = (await app.execute("return window.__tvDocuments()")).docs[0];
      assert.equal(doc.dirty, false);
      assert.equal((await marks(app, id)).length, 0);
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="pointer-layer"]')`, 5000, "pointer mode to end on Escape");
    } finally {
      await app.stop();
    }
  });

  test("a snapshot goes to the system clipboard at 300 dpi and pastes back at its size on the page", async () => {
    const home = tempDir("snapshot");
    const file = writeTextPdf(path.join(home, "snap.pdf"), [["Snapshot text here"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      // Escape ends snapshot mode.
      await (await app.findElement('[data-testid="snapshot-button"]')).click();
      await app.findElement('[data-testid="snapshot-layer"]');
      await app.pressKeys(["\uE00C"]);
      await waitFor(app, `!document.querySelector('[data-testid="snapshot-layer"]')`, 5000, "snapshot mode to end on Escape");
      await (await app.findElement('[data-testid="snapshot-button"]')).click();
      await app.findElement('[data-testid="snapshot-layer"]');
      assert.equal(await (await app.findElement('[data-testid="mode-hint"]')).text(), "Drag over the area to copy (Esc ends)");
      const box = await pageBox(app, id);
      const from = at(box, 60, 60);
      const to = at(box, 260, 160);
      await drag(app, from, to);
      await waitForToast(app, /^The area was copied as an image/);
      await waitFor(app, `!document.querySelector('[data-testid="snapshot-layer"]')`, 5000, "snapshot mode to end");
      const points = { w: (to.x - from.x) / box.scale, h: (to.y - from.y) / box.scale };
      const read = await app.executeAsync(`const done = arguments[0];
        window.__tvTest.invoker.call("clipboard_image", {}).then((v) => done({ size: v ? v.byteLength ?? v.length : 0, b64: v ? btoa(String.fromCharCode(...new Uint8Array(v).subarray(0, 32))) : "" }), (e) => done({ error: String(e) }));`);
      assert.equal(read.error, undefined, read.error);
      const header = Buffer.from(read.b64, "base64");
      const width = header.readUInt32BE(16);
      const height = header.readUInt32BE(20);
      near(width, (points.w * 300) / 72, 6, "snapshot pixel width");
      near(height, (points.h * 300) / 72, 6, "snapshot pixel height");

      await dismissToasts(app);
      await ctrlKey(app, "v");
      await waitForToast(app, /^Picture pasted/);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 1`, 10000, "the pasted snapshot");
      const [pasted] = await marks(app, id);
      assert.equal(pasted.type, STAMP);
      near(pasted.rect.size.width, points.w, 1.5, "pasted width in points");
      near(pasted.rect.size.height, points.h, 1.5, "pasted height in points");
    } finally {
      await app.stop();
    }
  });

  test("redaction over a word, confirmed: after saving the text no longer has it", async () => {
    const home = tempDir("redact");
    const file = writeTextPdf(path.join(home, "redact.pdf"), [["keep this line", "secret password"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await annotateMode(app);
      await (await app.findElement('[data-testid="redact-button"]')).click();
      const box = await pageBox(app, id);
      // Line 1's baseline is 710 pt from the bottom: 132 pt from the top; the glyphs reach ~18 pt above.
      await drag(app, at(box, 66, 108), at(box, 180, 140));
      await waitFor(app, `document.querySelector('[data-testid="redact-apply"]')`, 10000, "a pending redaction");
      assert.equal(await (await app.findElement('[data-testid="redact-apply"]')).text(), "Apply redaction (1)");
      await saveScreenshot(app, "redaction-pending.png");
      await (await app.findElement('[data-testid="redact-apply"]')).click();
      await clickDialogButton(app, "Remove for good");
      await waitForToast(app, /^Redaction applied/);
      await waitFor(app, `window.__tvDocuments().docs[0].dirty`, 10000, "dirty after the redaction");
      await saveWithCtrlS(app, "redact.pdf");
      const text = execFileSync("pdftotext", [file, "-"]).toString();
      assert.match(text, /keep this line/);
      assert.doesNotMatch(text, /secret/);
    } finally {
      await app.stop();
    }
  });
});

// xclip keeps serving the clipboard in the background until another program takes it over.
const owners = [];
after(() => {
  for (const child of owners) if (child.exitCode === null) child.kill();
});
function xclipText(text) {
  const child = spawn("xclip", ["-selection", "clipboard", "-i"], { stdio: ["pipe", "ignore", "ignore"] });
  owners.push(child);
  child.stdin.end(text);
  return new Promise((resolve) => child.stdin.on("close", resolve));
}
async function clipboardOffers(type) {
  for (let i = 0; i < 100; i++) {
    try {
      if (execFileSync("xclip", ["-selection", "clipboard", "-o", "-t", "TARGETS"], { timeout: 5000 }).toString().split("\n").includes(type)) return;
    } catch {
      // nobody owns the clipboard yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the clipboard never offered ${type}`);
}

async function addSquare(app, id, x, y, w, h) {
  const squareId = await app.execute(`return window.__tvMarks.addSquare(${JSON.stringify(id)}, 0, ${x}, ${y}, ${w}, ${h})`);
  await waitFor(app, `!window.__tvMarks.pending(${JSON.stringify(id)})`, 10000, "the square written");
  return squareId;
}

const originOf = (list, ids) => ids.map((i) => list.find((m) => m.id === i).rect.origin);

describe("annotation clipboard", () => {
  test("two annotations copied, pasted three times 12, 24 and 36 pt down and right, then into another document in place", async () => {
    const home = tempDir("clip");
    const first = writeTextPdf(path.join(home, "first.pdf"), [["first document"]]);
    const second = writeTextPdf(path.join(home, "second.pdf"), [["second document"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, first);
      const a = await addSquare(app, id, 100, 200, 80, 40);
      const b = await addSquare(app, id, 250, 300, 60, 60);
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, ${JSON.stringify([a, b])})`);
      await ctrlKey(app, "c");
      await waitForToast(app, /^Copied 2 annotations/);
      for (let n = 1; n <= 3; n++) {
        await ctrlKey(app, "v");
        await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === ${2 + 2 * n}`, 10000, `paste ${n}`);
      }
      const list = await marks(app, id);
      assert.equal(list.length, 8);
      const copies = list.filter((m) => m.id !== a && m.id !== b);
      const offsets = copies.map((m) => {
        const source = m.rect.size.width === 80 ? { x: 100, y: 200 } : { x: 250, y: 300 };
        return [Math.round(m.rect.origin.x - source.x), Math.round(m.rect.origin.y - source.y)];
      });
      assert.deepEqual(offsets.sort((p, q) => p[0] - q[0]), [[12, 12], [12, 12], [24, 24], [24, 24], [36, 36], [36, 36]]);
      assert.deepEqual(originOf(list, [a, b]), [{ x: 100, y: 200 }, { x: 250, y: 300 }], "the originals stay");

      const other = await openDoc(app, second);
      assert.notEqual(other, id);
      await ctrlKey(app, "v");
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(other)}).length === 2`, 10000, "the paste into the second document");
      const pasted = (await marks(app, other)).map((m) => m.rect.origin).sort((p, q) => p.x - q.x);
      assert.deepEqual(pasted, [{ x: 100, y: 200 }, { x: 250, y: 300 }]);
      await waitFor(app, `window.__tvDocuments().docs.every((d) => d.dirty)`, 10000, "both documents changed");

      // Cut one of them, delete the other with the Delete key.
      const [one, two] = (await marks(app, other)).map((m) => m.id);
      await app.execute(`window.__tvMarks.select(${JSON.stringify(other)}, [${JSON.stringify(one)}])`);
      await ctrlKey(app, "x");
      await waitForToast(app, /^Cut 1 annotation$/);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(other)}).length === 1`, 10000, "the cut annotation gone");
      await app.execute(`window.__tvMarks.select(${JSON.stringify(other)}, [${JSON.stringify(two)}])`);
      await app.pressKeys(["\uE017"]);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(other)}).length === 0`, 10000, "the deleted annotation gone");
    } finally {
      await app.stop();
    }
  });

  test("an image of another program pastes as a picture; text of another program pastes nothing", async () => {
    const home = tempDir("clip-image");
    const file = writeTextPdf(path.join(home, "images.pdf"), [["paste here"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      const square = await addSquare(app, id, 100, 100, 50, 50);
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, ${JSON.stringify([square])})`);
      await ctrlKey(app, "c");
      await waitForToast(app, /^Copied 1 annotation$/);
      await dismissToasts(app);

      // Another program puts text there: the marker no longer matches, there is no image either.
      await xclipText("plain words from elsewhere");
      await clipboardOffers("UTF8_STRING");
      await ctrlKey(app, "v");
      await waitForToast(app, /^Nothing on the clipboard to paste/);
      assert.equal((await marks(app, id)).length, 1);
      await dismissToasts(app);

      // Another program's picture (200 × 100 px at 200 dpi: 72 × 36 pt).
      const sent = await app.executeAsync(`const done = arguments[0];
        const c = document.createElement("canvas"); c.width = 200; c.height = 100;
        const g = c.getContext("2d"); g.fillStyle = "#2e7d32"; g.fillRect(0, 0, 200, 100);
        c.toBlob((blob) => window.__tvTest.invoker.callRaw("clipboard_set_image", blob).then(() => done("ok"), (e) => done(String(e))), "image/png");`);
      assert.equal(sent, "ok");
      await ctrlKey(app, "v");
      await waitForToast(app, /^Picture pasted/);
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 2`, 10000, "the pasted picture");
      const picture = (await marks(app, id)).find((m) => m.id !== square);
      assert.equal(picture.type, STAMP);
      near(picture.rect.size.width, 72, 0.5, "picture width at 200 dpi");
      near(picture.rect.size.height, 36, 0.5, "picture height at 200 dpi");
    } finally {
      await app.stop();
    }
  });
});

describe("signatures", () => {
  test("a signature drawn, placed and saved; still listed after a restart; one cut out of a photo", async () => {
    const home = tempDir("signature");
    const file = writeTextPdf(path.join(home, "sign.pdf"), [["Sign below"]]);
    let app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await annotateMode(app);
      await (await app.findElement('[data-testid="signature-menu-button"]')).click();
      assert.equal(await (await app.findElement(".tv-signature-none")).text(), "No saved signatures");
      await (await app.findElement('[data-testid="signature-new"]')).click();
      await app.findElement('[data-testid="signature-dialog"]');
      assert.equal(await app.execute(`return document.querySelector('[data-testid="signature-save"]').disabled`), true, "nothing to save yet");

      const pad = await waitFor(app, `(() => { const r = document.querySelector('[data-testid="signature-pad"]').getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
      const p = (x, y) => ({ x: Math.round(pad.x + x), y: Math.round(pad.y + y) });
      await drag(app, p(40, 110), p(140, 40), 8);
      await drag(app, p(140, 40), p(260, 120), 8);
      await drag(app, p(60, 130), p(400, 90), 8);
      await waitFor(app, `!document.querySelector('[data-testid="signature-save"]').disabled`, 5000, "save enabled with strokes");
      await (await app.findElement('[data-testid="signature-save"]')).click();
      await waitForToast(app, /^Click where the signature goes/);
      const box = await pageBox(app, id);
      await mouse(app, [move(at(box, 290, 400)), move(at(box, 300, 400))]);
      await click(app, at(box, 300, 400));
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === 1`, 10000, "the placed signature");
      const [placed] = await marks(app, id);
      assert.equal(placed.type, STAMP);
      assert.ok(placed.rect.size.width <= 150.5 && placed.rect.size.height <= 50.5, JSON.stringify(placed.rect));
      near(placed.rect.origin.x + placed.rect.size.width / 2, 300, 3, "signature centre");
      await app.pressKeys(["\uE00C"]);
      await saveWithCtrlS(app, "sign.pdf");
      const image = rendered(file);
      let ink = 0;
      for (let y = Math.round(placed.rect.origin.y); y < placed.rect.origin.y + placed.rect.size.height; y++) {
        for (let x = Math.round(placed.rect.origin.x); x < placed.rect.origin.x + placed.rect.size.width; x++) {
          const i = (y * image.width + x) * image.channels;
          if (image.pixels[i + 2] > image.pixels[i] + 40 && image.pixels[i] < 120) ink++;
        }
      }
      assert.ok(ink > 20, `the signature's ink is in the saved file (${ink} pixels)`);
    } finally {
      await app.stop();
    }

    app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      await annotateMode(app);
      await (await app.findElement('[data-testid="signature-menu-button"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="signature-entry"]').length === 1`, 5000, "the kept signature");

      // A photo of paper with a signature on it, from the system clipboard into the photo tab.
      await (await app.findElement('[data-testid="signature-new"]')).click();
      await (await app.findElement('[data-testid="signature-tab-photo"]')).click();
      const sent = await app.executeAsync(`const done = arguments[0];
        const c = document.createElement("canvas"); c.width = 800; c.height = 500;
        const g = c.getContext("2d");
        const paper = g.createLinearGradient(0, 0, 800, 500); paper.addColorStop(0, "#d8d2c4"); paper.addColorStop(1, "#f4f0e6");
        g.fillStyle = paper; g.fillRect(0, 0, 800, 500);
        g.strokeStyle = "#1b2a6b"; g.lineWidth = 7; g.lineCap = "round";
        g.beginPath(); g.moveTo(220, 300); g.bezierCurveTo(300, 120, 380, 380, 460, 220); g.bezierCurveTo(520, 120, 560, 330, 600, 260); g.stroke();
        g.beginPath(); g.moveTo(240, 340); g.lineTo(580, 320); g.stroke();
        c.toBlob((blob) => window.__tvTest.invoker.callRaw("clipboard_set_image", blob).then(() => done("ok"), (e) => done(String(e))), "image/png");`);
      assert.equal(sent, "ok");
      await ctrlKey(app, "v");
      await app.findElement('[data-testid="signature-result"]');
      const width = Number(await app.execute(`return document.querySelector('[data-testid="signature-width"]').value`));
      // The ink is wider than high: the proposal for a wide signature lies between 25 and 60 mm.
      assert.ok(width >= 25 && width <= 60 && width !== 40, `proposed width ${width}`);
      await saveScreenshot(app, "signature-photo.png");
      await (await app.findElement('[data-testid="signature-save"]')).click();
      await waitForToast(app, /^Click where the signature goes/);
      const box = await pageBox(app, id);
      await mouse(app, [move(at(box, 290, 300)), move(at(box, 300, 300))]);
      await click(app, at(box, 300, 300));
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).some((m) => m.rect.origin.y < 350)`, 10000, "the photo signature");
      const photo = (await marks(app, id)).find((m) => m.rect.origin.y < 350);
      near(photo.rect.size.width, (width * 72) / 25.4, 0.5, "placed at the placement width");
    } finally {
      await app.stop();
    }
  });
});

function annotsOf(file) {
  const json = JSON.parse(execFileSync("qpdf", ["--json=2", "--json-key=qpdf", file], { maxBuffer: 64 << 20 }).toString());
  return Object.values(json.qpdf[1])
    .map((o) => o.value)
    .filter((v) => v && typeof v === "object" && v["/Type"] === "/Annot");
}

describe("selection menus", () => {
  test("a group of three rectangles aligned left and distributed; two cannot be distributed", async () => {
    const home = tempDir("group");
    const file = writeTextPdf(path.join(home, "group.pdf"), [["three boxes"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      const ids = [await addSquare(app, id, 80, 200, 60, 40), await addSquare(app, id, 200, 330, 80, 30), await addSquare(app, id, 320, 250, 40, 50)];
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, ${JSON.stringify(ids.slice(0, 2))})`);
      await app.findElement('[data-testid="group-menu"]');
      assert.equal(await app.execute(`return document.querySelector('[data-testid="distribute-y"]').disabled`), true, "two cannot be distributed");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="align-left"]').disabled`), false);

      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, ${JSON.stringify(ids)})`);
      await waitFor(app, `document.querySelector('[data-testid="group-count"]') && document.querySelector('[data-testid="group-count"]').textContent === "3 selected"`, 5000, "the count of three");
      await waitFor(app, `getComputedStyle(document.querySelector('[data-testid="group-menu"]')).visibility === "visible"`, 5000, "the menu placed");
      await saveScreenshot(app, "group-menu.png");
      await (await app.findElement('[data-testid="align-left"]')).click();
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).every((m) => Math.abs(m.rect.origin.x - 80) < 0.01)`, 5000, "all aligned left at 80");

      await (await app.findElement('[data-testid="distribute-y"]')).click();
      // y 200…360, sizes 40 + 50 + 30: gap (160 − 120) / 2 = 20: the third box (by centre) starts at 260, the second stays at 330.
      await waitFor(app, `(() => { const m = window.__tvMarks.list(${JSON.stringify(id)}); const y = (i) => m.find((x) => x.id === ${JSON.stringify(ids)}[i]).rect.origin.y; return Math.abs(y(0) - 200) < 0.01 && Math.abs(y(2) - 260) < 0.01 && Math.abs(y(1) - 330) < 0.01; })()`, 5000, "distributed down");
      await waitFor(app, `window.__tvDocuments().docs[0].dirty`, 5000, "dirty after the moves");

      // Width 0 on an unfilled rectangle warns, and the rectangle is then drawn without its outline.
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(ids[0])}])`);
      await app.findElement('[data-testid="annot-width"]');
      await app.execute(`const s = document.querySelector('[data-testid="annot-width"]');
        Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, "value").set.call(s, "0");
        s.dispatchEvent(new Event("change", { bubbles: true }));`);
      await waitForToast(app, /^A shape without fill or line is invisible/);
      await waitFor(app, `(() => { const m = window.__tvMarks.list(${JSON.stringify(id)}).find((x) => x.id === ${JSON.stringify(ids[0])}); return m.strokeWidth === 0 && m.custom && m.custom.tvNoStroke === true; })()`, 5000, "tvNoStroke set");
    } finally {
      await app.stop();
    }
  });

  test("an arrow's new colour becomes the arrow tool's; a comment typed is saved as /Contents", async () => {
    const home = tempDir("single");
    const file = writeTextPdf(path.join(home, "single.pdf"), [["arrows and notes"]]);
    const app = await launch({ home, env: EN });
    try {
      const id = await openDoc(app, file);
      const drawArrow = async (y) => {
        const before = (await marks(app, id)).length;
        await app.execute(`window.__tvMarks.tool(${JSON.stringify(id)}, "lineArrow")`);
        await waitFor(app, `document.querySelector('.tv-page[data-tv-document-id="${id}"] > div').style.cursor === "crosshair"`, 5000, "the arrow tool's cursor");
        const box = await pageBox(app, id);
        await drag(app, at(box, 100, y), at(box, 300, y + 40));
        await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)}).length === ${before + 1}`, 5000, `an arrow drawn at ${y}`);
        await app.execute(`window.__tvMarks.tool(${JSON.stringify(id)}, null)`);
        return (await marks(app, id))[before];
      };
      const first = await drawArrow(200);
      assert.notEqual(first.strokeColor?.toUpperCase(), "#1565C0");
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(first.id)}])`);
      await app.findElement('[data-testid="annot-menu"]');
      await waitFor(app, `getComputedStyle(document.querySelector('[data-testid="annot-menu"]')).visibility === "visible"`, 5000, "the menu placed");
      await saveScreenshot(app, "single-menu.png");
      await (await app.findElement('[data-testid="annot-menu"] [data-color="#1565C0"]')).click();
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)})[0].strokeColor === "#1565C0"`, 5000, "the arrow recoloured");
      const second = await drawArrow(400);
      assert.equal(second.strokeColor, "#1565C0", "the next arrow takes the colour");

      // A comment on the first arrow: typed, committed after the pause, saved.
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [${JSON.stringify(first.id)}])`);
      const field = await app.findElement('[data-testid="annot-comment"]');
      await field.click();
      // Backspace in the field edits the text; it does not delete the selected arrow.
      await field.sendKeys("Check this arrox\uE003w");
      await waitFor(app, `window.__tvMarks.list(${JSON.stringify(id)})[0].contents === "Check this arrow"`, 5000, "the comment committed");
      assert.equal((await marks(app, id)).length, 2, "typing did not reach the view's keys");
      await app.execute(`window.__tvMarks.select(${JSON.stringify(id)}, [])`);
      await saveWithCtrlS(app, "single.pdf");
      const saved = annotsOf(file).filter((a) => a["/Subtype"] === "/Line");
      assert.equal(saved.length, 2);
      assert.ok(saved.some((a) => String(a["/Contents"]).includes("Check this arrow")), JSON.stringify(saved.map((a) => a["/Contents"])));
    } finally {
      await app.stop();
    }
  });
});
