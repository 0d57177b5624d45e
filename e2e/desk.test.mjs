// The desk in the real window over a generated tree under the test home (its user folders named in
// XDG_CONFIG_HOME/user-dirs.dirs, its trash under XDG_DATA_HOME): browsing, the file operations with
// their dialogs and toasts, drags inside the window, the scan panel's import, and thumbnails made
// only for the cards that come into view.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { answerDialogs, clickDialogButton, ctrlKey, dialogTitle, dismissToasts, documents, waitFor, waitForToast } from "./lib/documents.mjs";
import { decodePng, distinctColours, solidPng } from "./lib/png.mjs";
import { textPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const KEY = { enter: "\uE007", escape: "\uE00C", backspace: "\uE003", del: "\uE017", f2: "\uE032", ctrl: "\uE009" };
const HOUR = 3_600_000;

// A home with Documents, Desktop and Downloads named in user-dirs.dirs; answers the launch environment.
function makeHome(name) {
  const home = tempDir(name);
  for (const dir of ["Documents", "Desktop", "Downloads", ".config", ".local/share"]) fs.mkdirSync(path.join(home, dir), { recursive: true });
  fs.writeFileSync(
    path.join(home, ".config", "user-dirs.dirs"),
    'XDG_DOCUMENTS_DIR="$HOME/Documents"\nXDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOWNLOAD_DIR="$HOME/Downloads"\n',
  );
  const env = { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config"), XDG_DATA_HOME: path.join(home, ".local", "share") };
  return { home, env, docs: path.join(home, "Documents") };
}

function writePdf(file, pages, ageMs = 0) {
  fs.writeFileSync(file, textPdf(Array.from({ length: pages }, (_, i) => [`${path.basename(file)} page ${i + 1}`])));
  if (ageMs) setAge(file, ageMs);
  return file;
}

function setAge(file, ageMs) {
  const when = new Date(Date.now() - ageMs);
  fs.utimesSync(file, when, when);
}

const cardSelector = (p) => `[data-testid="desk-card"][data-path=${JSON.stringify(p)}]`;
const shownNames = (app, testid = "desk-card") =>
  app.execute(`return [...document.querySelectorAll('[data-testid="${testid}"]')].map((c) => c.dataset.path.split("/").pop())`);
const selectedPaths = (app) => app.execute(`return [...document.querySelectorAll('[data-testid="desk-card"][aria-selected="true"]')].map((c) => c.dataset.path)`);

async function waitForListing(app, folder) {
  await waitFor(
    app,
    `(() => { const c = [...document.querySelectorAll('[data-testid="desk-crumb"]')].pop();
      return c && c.title === ${JSON.stringify(folder)} && !document.querySelector('[data-testid="desk-loading"]'); })()`,
    20000,
    `the listing of ${folder}`,
  );
}

// A click with Ctrl held: the key and the pointer as two input sources, ticking together.
async function ctrlClick(app, element) {
  await app.performActions([
    { type: "key", id: "keyboard", actions: [{ type: "keyDown", value: KEY.ctrl }, { type: "pause", duration: 0 }, { type: "pause", duration: 0 }, { type: "keyUp", value: KEY.ctrl }] },
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [{ type: "pointerMove", origin: element.toJSON(), x: 0, y: 0 }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }, { type: "pause", duration: 0 }],
    },
  ]);
  await app.releaseActions();
}

async function clickCard(app, p, { ctrl = false } = {}) {
  const card = await app.findElement(cardSelector(p));
  return ctrl ? ctrlClick(app, card) : card.click();
}

async function doubleClickCard(app, p) {
  const card = await app.findElement(cardSelector(p));
  const press = [{ type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 }];
  await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", origin: card.toJSON(), x: 0, y: 0 }, ...press, ...press] }]);
  await app.releaseActions();
}

// Replaces the text of a field as a person would: select all, then type (a plain clear does not reach React).
async function retype(input, text) {
  await input.sendKeys(`${KEY.ctrl}a\uE000${KEY.backspace}`);
  if (text) await input.sendKeys(text);
}

async function typeIntoDialog(app, text) {
  await retype(await app.findElement(".tv-dialog input"), text);
}

// WebKitGTK's automation cannot drag: the drag events are dispatched, started on a card as a drag
// of the page would be (`start` false: a drop whose drag never started in the window).
function dragOnto(app, fromSelector, toSelector, type, { start = true, paths = null } = {}) {
  return app.execute(
    `const [fromSel, toSel, type, start, paths] = arguments;
    const dt = new DataTransfer();
    const from = document.querySelector(fromSel), to = document.querySelector(toSel);
    if (start) from.dispatchEvent(new DragEvent("dragstart", { bubbles: true, cancelable: true, dataTransfer: dt }));
    else dt.setData(type, JSON.stringify(paths));
    const over = new DragEvent("dragover", { bubbles: true, cancelable: true, dataTransfer: dt });
    to.dispatchEvent(over);
    to.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: dt }));
    if (start) from.dispatchEvent(new DragEvent("dragend", { bubbles: true, dataTransfer: dt }));
    return { accepted: over.defaultPrevented, types: [...dt.types] };`,
    fromSelector,
    toSelector,
    type,
    start,
    paths,
  );
}

function openerLog(app) {
  const file = path.join(app.testDir, "opener.log");
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8").trim().split("\n") : [];
}

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  // Two frames after the last change, so the shot shows what a person sees.
  await app.executeAsync(`const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));`);
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  assert.ok(distinctColours(decodePng(png)) >= 8, `${name} looks blank`);
}

describe("desk", () => {
  test("browse, sort, filter, switch views, rename, new folder, trash, merge, move, reveal and open", async () => {
    const { home, env, docs } = makeHome("desk");
    fs.mkdirSync(path.join(docs, "Archive"));
    fs.mkdirSync(path.join(docs, "Projects"));
    writePdf(path.join(docs, "alpha.pdf"), 1, 5 * HOUR);
    writePdf(path.join(docs, "beta.pdf"), 2, 4 * HOUR);
    writePdf(path.join(docs, "gamma.pdf"), 3, 3 * HOUR);
    fs.writeFileSync(path.join(docs, "photo.png"), solidPng(300, 200, [200, 60, 60, 255]));
    setAge(path.join(docs, "photo.png"), 2 * HOUR);
    fs.writeFileSync(path.join(docs, "notes.txt"), "not shown");
    writePdf(path.join(docs, ".hidden.pdf"), 1);

    const app = await launch({ home, env: { ...env, LANGUAGE: "en_US" } });
    try {
      // The desk is the start view; the known folders are the user folders.
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-location"]').length === 3`, 20000, "the desk's known folders");
      const places = await app.execute(`return [...document.querySelectorAll('[data-testid="desk-location"]')].map((b) => [b.textContent, b.dataset.path])`);
      assert.deepEqual(places.map((p) => p[1]), [docs, path.join(home, "Desktop"), path.join(home, "Downloads")]);
      await waitForListing(app, docs);
      // The star keeps the folder among the favourites.
      await (await app.findElement('[data-testid="desk-star"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="desk-favorite"]') && document.querySelector('[data-testid="desk-favorite"]').textContent === "Documents"`, 10000, "the favourite");
      assert.equal(await app.execute(`return localStorage.getItem("tavlendo.desk.favorites.v1")`), JSON.stringify([docs]));

      // Newest first, folders first; other kinds and hidden files are not shown.
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"]').length === 6`, 10000, "six cards");
      const byDate = await shownNames(app);
      assert.deepEqual(byDate.slice(2), ["photo.png", "gamma.pdf", "beta.pdf", "alpha.pdf"]);
      assert.deepEqual(byDate.slice(0, 2).sort(), ["Archive", "Projects"]);
      // Thumbnails arrive for the PDFs and the image.
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-thumb"]').length === 4 && [...document.querySelectorAll('[data-testid="desk-thumb"]')].every((i) => i.complete && i.naturalWidth > 0)`, 30000, "four thumbnails");
      await saveScreenshot(app, "desk-cards-en.png");

      // Sort by size, then filter.
      await app.execute(`const s = document.querySelector('[data-testid="desk-sort"]'); s.value = "size"; s.dispatchEvent(new Event("change", { bubbles: true }));`);
      await waitFor(app, `[...document.querySelectorAll('[data-testid="desk-card"]')].map((c) => c.dataset.path.split("/").pop()).slice(2).join() === "gamma.pdf,beta.pdf,alpha.pdf,photo.png" || [...document.querySelectorAll('[data-testid="desk-card"]')].map((c) => c.dataset.path.split("/").pop()).slice(2)[0] !== "photo.png"`, 10000, "sorted by size");
      const bySize = (await shownNames(app)).slice(2);
      const sizes = bySize.map((n) => fs.statSync(path.join(docs, n)).size);
      assert.deepEqual([...sizes].sort((a, b) => b - a), sizes, `largest first: ${bySize}`);
      const filter = await app.findElement('[data-testid="desk-filter"]');
      await filter.sendKeys("A.PDF");
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"]').length === 3`, 10000, "filtered");
      assert.deepEqual((await shownNames(app)).sort(), ["alpha.pdf", "beta.pdf", "gamma.pdf"]);
      await retype(filter, "");
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"]').length === 6`, 10000, "filter cleared");

      // Zooming out past the smallest step shows the list; a header click sorts; zooming in shows cards.
      for (let i = 0; i < 3; i++) await (await app.findElement('[data-testid="desk-zoom-out"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-row"]').length === 6`, 10000, "the list view");
      assert.equal(await app.execute(`return document.querySelector('[data-testid="desk-zoom-out"]').disabled`), true);
      assert.equal(await app.execute(`return localStorage.getItem("tavlendo.desk.view.v1")`), "list");
      const columns = await app.findElements('[data-testid="desk-column"]');
      await columns[0].click();
      await waitFor(app, `[...document.querySelectorAll('[data-testid="desk-row"]')].map((r) => r.dataset.path.split("/").pop()).join() === "Archive,Projects,alpha.pdf,beta.pdf,gamma.pdf,photo.png"`, 10000, "sorted by name (the back end's order)");
      await saveScreenshot(app, "desk-list-en.png");
      await (await app.findElement('[data-testid="desk-zoom-in"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"]').length === 6`, 10000, "cards again");

      // Keys: Ctrl+F focuses the filter and Escape leaves it; Ctrl+A selects every shown entry and
      // Escape clears; Ctrl+0 and Ctrl+1 show cards at 100 %, Ctrl+- and Ctrl+wheel step the zoom; Enter enters a folder;
      // Backspace goes up; F5 lists again.
      await ctrlKey(app, "f");
      await waitFor(app, `document.activeElement === document.querySelector('[data-testid="desk-filter"]')`, 10000, "the filter focused");
      await app.pressKeys([KEY.escape]);
      await waitFor(app, `document.activeElement !== document.querySelector('[data-testid="desk-filter"]')`, 10000, "the filter left");
      await ctrlKey(app, "a");
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"][aria-selected="true"]').length === 6`, 10000, "all selected");
      await app.pressKeys([KEY.escape]);
      await waitFor(app, `!document.querySelector('[data-testid="desk-card"][aria-selected="true"]')`, 10000, "none selected");
      await ctrlKey(app, "0");
      await waitFor(app, `document.querySelector('[data-testid="desk-zoom-reset"]').textContent.trim() === "100%"`, 10000, "zoom 100 %");
      await ctrlKey(app, "-");
      await waitFor(app, `document.querySelector('[data-testid="desk-zoom-reset"]').textContent.trim() === "75%"`, 10000, "zoom 75 %");
      await app.execute(`document.querySelector('[data-testid="desk-listing"]').dispatchEvent(new WheelEvent("wheel", { deltaY: -120, ctrlKey: true, bubbles: true, cancelable: true }))`);
      await waitFor(app, `document.querySelector('[data-testid="desk-zoom-reset"]').textContent.trim() === "100%"`, 10000, "zoom 100 % by Ctrl+wheel");
      await ctrlKey(app, "1");
      await waitFor(app, `document.querySelector('[data-testid="desk-zoom-reset"]').textContent.trim() === "100%"`, 10000, "zoom 100 %");
      await clickCard(app, path.join(docs, "Projects"));
      await app.pressKeys([KEY.enter]);
      await waitForListing(app, path.join(docs, "Projects"));
      await waitFor(app, `document.querySelector('[data-testid="desk-empty"]').textContent === "No documents to show"`, 10000, "the empty folder");
      writePdf(path.join(docs, "Projects", "plan.pdf"), 1);
      await app.pressKeys(["\uE035"]);
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"]').length === 1`, 10000, "listed again by F5");
      await app.pressKeys([KEY.backspace]);
      await waitForListing(app, docs);

      // F2 renames; ".pdf" is added.
      await clickCard(app, path.join(docs, "alpha.pdf"));
      await app.pressKeys([KEY.f2]);
      assert.equal(await dialogTitle(app), "Rename");
      await typeIntoDialog(app, "first");
      await app.pressKeys([KEY.enter]);
      await waitFor(app, `document.querySelector(${JSON.stringify(cardSelector(path.join(docs, "first.pdf")))})`, 10000, "first.pdf listed");
      assert.ok(fs.existsSync(path.join(docs, "first.pdf")) && !fs.existsSync(path.join(docs, "alpha.pdf")));
      assert.deepEqual(await selectedPaths(app), [path.join(docs, "first.pdf")]);

      // Renaming onto an existing name: the error toast, nothing changed.
      await app.pressKeys([KEY.f2]);
      await dialogTitle(app);
      await typeIntoDialog(app, "beta");
      await app.pressKeys([KEY.enter]);
      await waitForToast(app, /^Rename failed: An item with that name already exists/);
      assert.deepEqual(fs.readdirSync(docs).filter((n) => n.endsWith(".pdf")).sort(), [".hidden.pdf", "beta.pdf", "first.pdf", "gamma.pdf"]);
      await dismissToasts(app);

      // A new folder with the proposed name.
      await (await app.findElement('[data-testid="desk-new-folder"]')).click();
      assert.equal(await dialogTitle(app), "New folder");
      await clickDialogButton(app, "Create");
      await waitFor(app, `document.querySelector(${JSON.stringify(cardSelector(path.join(docs, "New folder")))})`, 10000, "the new folder listed");
      assert.ok(fs.statSync(path.join(docs, "New folder")).isDirectory());

      // Delete asks, then the picture goes to the freedesktop trash.
      await clickCard(app, path.join(docs, "photo.png"));
      await app.pressKeys([KEY.del]);
      assert.equal(await dialogTitle(app), "Move to the trash?");
      assert.match(await app.execute(`return document.querySelector(".tv-dialog-message").textContent`), /^1 item goes to the trash\..*\nphoto\.png$/s);
      await clickDialogButton(app, "Move to the trash");
      await waitFor(app, `!document.querySelector(${JSON.stringify(cardSelector(path.join(docs, "photo.png")))})`, 10000, "the picture gone");
      const trash = path.join(env.XDG_DATA_HOME, "Trash");
      assert.ok(fs.existsSync(path.join(trash, "files", "photo.png")), "the file is in Trash/files");
      assert.match(fs.readFileSync(path.join(trash, "info", "photo.png.trashinfo"), "utf8"), /Path=.*photo\.png/);
      assert.deepEqual(await selectedPaths(app), []);

      // Merge three PDFs in the displayed order (by name since the header click): the proposed name, the page-count toast, the new file selected.
      await clickCard(app, path.join(docs, "gamma.pdf"));
      await clickCard(app, path.join(docs, "beta.pdf"), { ctrl: true });
      await clickCard(app, path.join(docs, "first.pdf"), { ctrl: true });
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"][aria-selected="true"]').length === 3`, 10000, "three selected");
      await (await app.findElement('[data-testid="desk-merge"]')).click();
      assert.equal(await dialogTitle(app), "Merge PDFs");
      assert.equal(await app.execute(`return document.querySelector(".tv-dialog input").value`), "beta_and_2_more.pdf");
      await saveScreenshot(app, "desk-merge-dialog-en.png");
      await clickDialogButton(app, "Merge");
      await waitForToast(app, /^Created beta_and_2_more\.pdf \(6 pages\)$/);
      const merged = path.join(docs, "beta_and_2_more.pdf");
      await waitFor(app, `document.querySelector(${JSON.stringify(cardSelector(merged) + '[aria-selected="true"]')})`, 10000, "the merged file selected");
      assert.ok(fs.existsSync(merged));
      await dismissToasts(app);

      // Moving by a drag onto a folder card.
      const drag = await dragOnto(app, cardSelector(path.join(docs, "beta.pdf")), cardSelector(path.join(docs, "Archive")), "application/x-tavlendo-paths");
      assert.deepEqual(drag, { accepted: true, types: ["application/x-tavlendo-paths"] });
      await waitForToast(app, /^Moved 1 item to Archive$/);
      await waitFor(app, `!document.querySelector(${JSON.stringify(cardSelector(path.join(docs, "beta.pdf")))})`, 10000, "beta.pdf moved away");
      assert.ok(fs.existsSync(path.join(docs, "Archive", "beta.pdf")));

      // A drop whose drag did not start in the window moves nothing.
      const crafted = await dragOnto(app, cardSelector(path.join(docs, "gamma.pdf")), cardSelector(path.join(docs, "Archive")), "application/x-tavlendo-paths", {
        start: false,
        paths: [path.join(docs, "gamma.pdf")],
      });
      assert.equal(crafted.accepted, false);
      await app.execute(`return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))`);
      assert.ok(fs.existsSync(path.join(docs, "gamma.pdf")) && !fs.existsSync(path.join(docs, "Archive", "gamma.pdf")));

      // Reveal the selection, else open the folder: both through the opener.
      await clickCard(app, path.join(docs, "gamma.pdf"));
      await (await app.findElement('[data-testid="desk-reveal"]')).click();
      await app.pressKeys([KEY.escape]);
      await waitFor(app, `!document.querySelector('[data-testid="desk-card"][aria-selected="true"]')`, 10000, "selection cleared");
      await (await app.findElement('[data-testid="desk-reveal"]')).click();
      const wantLog = [`reveal:${path.join(docs, "gamma.pdf")}`, `folder:${docs}`];
      for (let i = 0; i < 200 && openerLog(app).length < 2; i++) await new Promise((r) => setTimeout(r, 50));
      assert.deepEqual(openerLog(app), wantLog);

      // Backspace goes up; at "/" it stays.
      await app.pressKeys([KEY.backspace]);
      await waitForListing(app, home);
      await (await app.findElement('[data-testid="desk-crumb"]')).click();
      await waitForListing(app, "/");
      assert.deepEqual(await app.execute(`return [...document.querySelectorAll('[data-testid="desk-crumb"]')].map((c) => c.textContent)`), ["/"]);
      assert.equal(await app.execute(`return !!document.querySelector('[data-testid="desk-parent"]')`), false);
      await app.pressKeys([KEY.backspace]);
      await waitForListing(app, "/");

      // Back in Documents; a folder that went away meanwhile shows the error in place of the listing.
      await (await app.findElement('[data-testid="desk-location"]')).click();
      await waitForListing(app, docs);
      fs.rmSync(path.join(docs, "Projects"), { recursive: true });
      await doubleClickCard(app, path.join(docs, "Projects"));
      assert.match(await waitFor(app, `document.querySelector('[data-testid="desk-error"]') && document.querySelector('[data-testid="desk-error"]').textContent`, 10000, "the listing error"), /Projects/);
      await (await app.findElement('[data-testid="desk-location"]')).click();
      await waitForListing(app, docs);
      await waitFor(app, `!document.querySelector('[data-testid="desk-error"]') && document.querySelectorAll('[data-testid="desk-card"]').length > 0`, 10000, "the listing back");

      // A double-click opens a PDF in a tab.
      await doubleClickCard(app, path.join(docs, "gamma.pdf"));
      await waitFor(app, `window.__tvDocuments().docs.length === 1 && window.__tvDocuments().view.kind === "doc"`, 30000, "gamma.pdf open");
      assert.equal((await documents(app)).docs[0].path, path.join(docs, "gamma.pdf"));
    } finally {
      await app.stop();
    }
  });

  test("import from a registered scan folder: new marks and count, toast, the panel lists again", async () => {
    const { home, env, docs } = makeHome("desk-scan");
    const scans = path.join(home, "scans");
    fs.mkdirSync(scans);
    writePdf(path.join(scans, "scan-old.pdf"), 1, 72 * HOUR);
    writePdf(path.join(scans, "scan-a.pdf"), 1, 2 * HOUR);
    writePdf(path.join(scans, "scan-b.pdf"), 2, HOUR);

    const app = await launch({ home, env: { ...env, LANGUAGE: "en_US" } });
    try {
      await waitForListing(app, docs);
      await (await app.findElement('[data-testid="scan-button"]')).click();
      await waitFor(app, `document.querySelector('[data-testid="scan-setup"]')`, 10000, "the setup");
      answerDialogs(app, [scans]);
      await (await app.findElement('[data-testid="scan-register"]')).click();
      // Never looked at before: the last 24 hours are new.
      await waitFor(app, `document.querySelectorAll('[data-testid="scan-item"]').length === 3`, 20000, "three scans");
      assert.deepEqual(await shownNames(app, "scan-item"), ["scan-b.pdf", "scan-a.pdf", "scan-old.pdf"]);
      assert.equal(await app.execute(`return document.querySelectorAll('[data-testid="scan-new"]').length`), 2);
      assert.equal(await app.execute(`return document.querySelector('[data-testid="scan-new-count"]').textContent`), "New 2");

      const items = await app.findElements('[data-testid="scan-item"]');
      await items[0].click();
      await ctrlClick(app, items[1]);
      await waitFor(app, `document.querySelector('[data-testid="scan-import"]').textContent === "Import into the desk（2）"`, 10000, "two chosen");
      await (await app.findElement('[data-testid="scan-import"]')).click();
      await waitForToast(app, /^Imported 2 into Documents$/);
      await waitFor(app, `document.querySelectorAll('[data-testid="scan-item"]').length === 1`, 10000, "the panel listed again");
      assert.deepEqual(fs.readdirSync(scans), ["scan-old.pdf"]);
      assert.ok(fs.existsSync(path.join(docs, "scan-a.pdf")) && fs.existsSync(path.join(docs, "scan-b.pdf")));
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-card"][aria-selected="true"]').length === 2`, 10000, "the imported files selected");

      // A file arriving meanwhile shows when the window gains focus.
      writePdf(path.join(scans, "scan-c.pdf"), 1);
      await app.execute(`window.dispatchEvent(new Event("focus"))`);
      await waitFor(app, `document.querySelectorAll('[data-testid="scan-item"]').length === 2`, 10000, "listed again on focus");
      assert.deepEqual(await shownNames(app, "scan-item"), ["scan-c.pdf", "scan-old.pdf"]);
      fs.rmSync(path.join(scans, "scan-c.pdf"));
      await (await app.findElement('[data-testid="scan-refresh"]')).click();
      await waitFor(app, `document.querySelectorAll('[data-testid="scan-item"]').length === 1`, 10000, "listed again by the button");

      // A scan entry dragged onto the listing imports it into the shown folder.
      const drop = await dragOnto(app, '[data-testid="scan-item"]', '[data-testid="desk-listing"]', "application/x-tavlendo-scan");
      assert.equal(drop.accepted, true);
      await waitFor(app, `document.querySelector('[data-testid="scan-empty"]')`, 10000, "the scan folder empty");
      assert.ok(fs.existsSync(path.join(docs, "scan-old.pdf")));

      // Unregistering asks first and leaves the folder on disk.
      await (await app.findElement('[data-testid="scan-unregister"]')).click();
      assert.equal(await dialogTitle(app), "Unregister this folder?");
      assert.equal(await app.execute(`return document.querySelector(".tv-dialog-message").textContent`), `${scans} will no longer be watched. The folder and its documents stay as they are.`);
      await clickDialogButton(app, "Unregister");
      await waitFor(app, `document.querySelector('[data-testid="scan-setup"]')`, 10000, "the setup again");
      assert.ok(fs.existsSync(scans));
      assert.equal(await app.execute(`return localStorage.getItem("tavlendo.scan.folders.v1")`), "[]");
    } finally {
      await app.stop();
    }
  });

  test("a folder of 2,000 PDFs: thumbnails are made only for the cards that come into view", async () => {
    const { home, env, docs } = makeHome("desk-many");
    const many = path.join(docs, "many");
    fs.mkdirSync(many);
    const bytes = textPdf([["x"]]);
    for (let i = 0; i < 2000; i++) fs.writeFileSync(path.join(many, `doc-${String(i).padStart(4, "0")}.pdf`), bytes);

    const app = await launch({ home, env: { ...env, LANGUAGE: "en_US" } });
    try {
      await waitForListing(app, docs);
      await doubleClickCard(app, many);
      await waitForListing(app, many);
      await app.execute(`const s = document.querySelector('[data-testid="desk-sort"]'); s.value = "name"; s.dispatchEvent(new Event("change", { bubbles: true }));`);
      await waitFor(app, `document.querySelector('[data-testid="desk-card"]') && document.querySelector('[data-testid="desk-card"]').dataset.path.endsWith("doc-0000.pdf")`, 10000, "sorted by name").catch(async (failure) => {
        console.log("DEBUG", await app.execute(`return [document.querySelector('[data-testid="desk-sort"]').value, [...document.querySelectorAll('[data-testid="desk-card"]')].slice(0, 3).map((c) => c.dataset.path), document.querySelector('[data-testid="desk-listing"]').textContent.slice(0, 200)]`));
        throw failure;
      });
      await waitFor(app, `document.querySelectorAll('[data-testid="desk-thumb"]').length > 0 && document.querySelectorAll('[data-testid="desk-thumb"]').length === document.querySelectorAll('[data-testid="desk-card"]').length`, 60000, "the first thumbnails");
      const cards = await app.execute(`return document.querySelectorAll('[data-testid="desk-card"]').length`);
      assert.ok(cards < 200, `${cards} cards exist`);

      // Scrolled to the end: the last cards get their thumbnails too.
      await app.execute(`const l = document.querySelector('[data-testid="desk-listing"]'); l.scrollTop = l.scrollHeight;`);
      await waitFor(app, `(() => { const c = document.querySelector('[data-testid="desk-card"][data-path$="doc-1999.pdf"]'); return c && c.querySelector('[data-testid="desk-thumb"]'); })()`, 60000, "the last card's thumbnail");
      const thumbs = fs.readdirSync(path.join(home, "com.tavlendo.desktop", "thumbs")).length;
      assert.ok(thumbs > 0 && thumbs < 400, `${thumbs} thumbnails made for 2,000 files`);
    } finally {
      await app.stop();
    }
  });

  for (const [language, code] of [["ja", "ja_JP"], ["en", "en_US"]]) {
    test(`screenshots of the cards, the list and the scan panel (${language})`, async () => {
      const { home, env, docs } = makeHome(`desk-shots-${language}`);
      fs.mkdirSync(path.join(docs, "請求書"));
      fs.mkdirSync(path.join(docs, "Projects"));
      writePdf(path.join(docs, "見積書.pdf"), 2, HOUR);
      writePdf(path.join(docs, "report.pdf"), 1, 3 * HOUR);
      fs.writeFileSync(path.join(docs, "photo.png"), solidPng(320, 220, [40, 120, 200, 255]));
      const scans = path.join(home, "scans");
      fs.mkdirSync(scans);
      writePdf(path.join(scans, "scan-0001.pdf"), 1, 2 * HOUR);
      writePdf(path.join(scans, "scan-0002.pdf"), 1, 40 * HOUR);

      const app = await launch({ home, env: { ...env, LANGUAGE: code } });
      try {
        await waitForListing(app, docs);
        await waitFor(app, `document.querySelectorAll('[data-testid="desk-thumb"]').length === 3 && [...document.querySelectorAll('[data-testid="desk-thumb"]')].every((i) => i.complete && i.naturalWidth > 0)`, 30000, "thumbnails");
        await clickCard(app, path.join(docs, "見積書.pdf"));
        await saveScreenshot(app, `desk-cards-${language}.png`);
        await (await app.findElement('[data-testid="desk-zoom-out"]')).click();
        await (await app.findElement('[data-testid="desk-zoom-out"]')).click();
        await (await app.findElement('[data-testid="desk-zoom-out"]')).click();
        await waitFor(app, `document.querySelectorAll('[data-testid="desk-row"]').length === 5`, 10000, "the list view");
        await saveScreenshot(app, `desk-list-${language}.png`);
        await (await app.findElement('[data-testid="desk-zoom-reset"]')).click();
        await (await app.findElement('[data-testid="desk-scan-toggle"]')).click();
        await waitFor(app, `document.querySelector('[data-testid="scan-setup"]')`, 10000, "the setup");
        await saveScreenshot(app, `desk-scan-setup-${language}.png`);
        answerDialogs(app, [scans]);
        await (await app.findElement('[data-testid="scan-register"]')).click();
        await waitFor(app, `document.querySelectorAll('[data-testid="scan-item"] img').length === 2`, 30000, "scan thumbnails");
        await (await app.findElement('[data-testid="scan-item"]')).click();
        await saveScreenshot(app, `desk-scan-${language}.png`);
      } finally {
        await app.stop();
      }
    });
  }
});
