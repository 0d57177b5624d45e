// End-to-end tests of moving the settings: export, import with its summary, and the refusals.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, tempDir, waitForWorkspace } from "./lib/app.mjs";
import { answerDialogs, dialogTitle, dismissToasts, documents, openThroughDialog, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

async function click(app, testId) {
  // The transfer row is on the home screen; the window starts on the desk (also after an import reloads it).
  if (testId.startsWith("settings-") && !(await app.execute(`return document.querySelector('[data-testid="home"]') !== null`))) {
    await (await app.findElement('[data-testid="home-tab"]')).click();
    await app.findElement('[data-testid="home"]');
  }
  await (await app.findElement(`[data-testid="${testId}"]`)).click();
}

describe("settings transfer", () => {
  let app;
  let dir;
  before(async () => {
    app = await launch({ env: EN });
    dir = tempDir("settings");
  });
  after(() => app?.stop());

  test("export, change, import with the summary shown: the values come back", async () => {
    await app.execute(`localStorage.setItem("tavlendo.desk.view.v1", "cards");
      localStorage.setItem("tavlendo.desk.favorites.v1", JSON.stringify(["/a", "/b"]));
      localStorage.setItem("tavlendo.pageClip.v1", "{}");
      localStorage.setItem("unrelated", "x");`);
    const file = path.join(dir, "exported.json");
    answerDialogs(app, [file]);
    await click(app, "settings-export");
    await waitForToast(app, /^Settings exported \(Favourite folders: 2/);
    const written = JSON.parse(fs.readFileSync(file, "utf8"));
    assert.equal(written.format, "Tavlendo.settings");
    assert.equal(written.items["tavlendo.desk.view.v1"], "cards");
    assert.equal(written.items["tavlendo.pageClip.v1"], undefined);
    assert.equal(written.items.unrelated, undefined);

    await app.execute(`localStorage.setItem("tavlendo.desk.view.v1", "list"); localStorage.removeItem("tavlendo.desk.favorites.v1");`);
    await dismissToasts(app);
    answerDialogs(app, [file]);
    await click(app, "settings-import");
    assert.equal(await dialogTitle(app), "Import these settings?");
    const message = await app.execute(`return document.querySelector(".tv-dialog-message").textContent`);
    assert.match(message, /Favourite folders: 2/);
    fs.mkdirSync(screenshotDir, { recursive: true });
    fs.writeFileSync(path.join(screenshotDir, "settings-import.png"), await app.screenshot());
    // The import reloads the page: press the button after this script has returned, or the driver can
    // lose the page it is waiting on.
    await waitFor(app, `[...document.querySelectorAll(".tv-dialog button")].some((b) => b.textContent === "Import")`, 10000, "the Import button");
    await app.execute(`setTimeout(() => [...document.querySelectorAll(".tv-dialog button")].find((b) => b.textContent === "Import").click(), 0)`);
    await waitFor(app, `localStorage.getItem("tavlendo.desk.view.v1") === "cards" && document.readyState === "complete"`, 20000, "the values back");
    await waitForWorkspace(app);
    assert.equal(await app.execute(`return localStorage.getItem("tavlendo.desk.favorites.v1")`), JSON.stringify(["/a", "/b"]));
  });

  test("a file of version 2 is refused and nothing is written", async () => {
    const file = path.join(dir, "v2.json");
    fs.writeFileSync(file, JSON.stringify({ format: "Tavlendo.settings", version: 2, exportedAt: "", items: { "tv.update.auto": "0" } }));
    answerDialogs(app, [file]);
    await click(app, "settings-import");
    await waitForToast(app, /^The settings could not be imported: This is not a valid settings file/);
    assert.equal(await app.execute(`return localStorage.getItem("tv.update.auto")`), null);
  });

  test("an unsaved document refuses the import before any dialog", async () => {
    const pdf = writeTextPdf(path.join(dir, "dirty.pdf"), [["Unsaved text"]]);
    await openThroughDialog(app, [pdf]);
    const id = (await documents(app)).view.id;
    await waitForPage(app, id);
    await app.execute(`window.__tvOcrTest.highlight(${JSON.stringify(id)})`);
    await waitFor(app, `window.__tvDocuments().docs[0].dirty`, 15000, "the document unsaved");
    const log = path.join(app.testDir, "dialogs.log");
    fs.rmSync(log, { force: true });
    await click(app, "home-tab");
    await click(app, "settings-import");
    await waitForToast(app, /^A document has unsaved changes/);
    assert.equal(fs.existsSync(log) ? fs.readFileSync(log, "utf8").trim() : "", "");
  });
});
