// End-to-end tests of DocuWorks files in the window: the program converts them through its bridge
// (against the stand-in library) and opens the PDF as a new, unsaved document.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { launch, tempDir } from "./lib/app.mjs";
import { answerDialogs, ctrlKey, documents, openThroughDialog, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const buildDir = path.resolve(root, process.env.TAVLENDO_BUILD_DIR ?? "build");
const standIn = path.join(buildDir, "xdwapi-standin", "full");
const fixtures = path.join(root, "src", "xdw", "convert", "testdata");
const screenshotDir = path.join(buildDir, "e2e-screenshots");
const EN = { LANGUAGE: "en_US" };

// A DocuWorks fixture of the stand-in, copied under `name` into a folder of its own.
function fixture(home, name) {
  const folder = path.join(home, "社内 資料");
  fs.mkdirSync(folder, { recursive: true });
  const file = path.join(folder, name);
  fs.copyFileSync(path.join(fixtures, "document.xdw"), file);
  return file;
}

describe("DocuWorks files", () => {
  test("an .xdw file picked in the dialog opens converted and unsaved; save-as proposes its folder", async () => {
    const home = tempDir("xdw");
    const file = fixture(home, "見積 書.xdw");
    const app = await launch({ home, env: { ...EN, TAVLENDO_SYSTEM_DIR: standIn } });
    try {
      await openThroughDialog(app, [file]);
      const id = await waitForPage(app);
      const doc = (await documents(app)).docs.find((d) => d.id === id);
      assert.equal(doc.name, "見積 書.pdf");
      assert.equal(doc.path, null);
      assert.equal(doc.dirty, true);
      assert.equal(await (await app.findElement('[data-testid="page-count"]')).text(), "/ 2");
      const toast = await waitForToast(app, /Converted the DocuWorks document to PDF \(pages: 2,/);
      // The warnings arrive translated: the fixture holds signatures and hidden annotations.
      assert.match(toast, /The DocuWorks digital signatures \(\d+\) cannot be carried over to the PDF/);
      assert.match(toast, /The document hid its annotations; the PDF shows them/);
      assert.match(toast, /Not saved yet/);
      fs.mkdirSync(screenshotDir, { recursive: true });
      fs.writeFileSync(path.join(screenshotDir, "docuworks-converted.png"), await app.screenshot());

      // Saving the new document asks for a place, next to the source.
      answerDialogs(app, [null]);
      await ctrlKey(app, "s");
      const log = path.join(app.testDir, "dialogs.log");
      const saveDialog = () =>
        fs.existsSync(log) && fs.readFileSync(log, "utf8").trim().split("\n").map((l) => JSON.parse(l)).find((d) => d.operation === "plugin:dialog|save");
      await waitFor(app, `new Promise((done) => setTimeout(() => done(true), 50))`);
      for (let tries = 0; !saveDialog() && tries < 300; tries++) await waitFor(app, `new Promise((done) => setTimeout(() => done(true), 50))`);
      assert.equal(saveDialog().options.defaultPath, path.join(path.dirname(file), "見積 書.pdf"));
    } finally {
      await app.stop();
    }
  });

  test("an .xbd file named on the command line opens converted", async () => {
    const home = tempDir("xbd");
    const file = fixture(home, "binder.XBD");
    fs.copyFileSync(path.join(fixtures, "binder.xbd"), file);
    const app = await launch({ home, env: { ...EN, TAVLENDO_SYSTEM_DIR: standIn }, args: [file] });
    try {
      const id = await waitForPage(app);
      const doc = (await documents(app)).docs.find((d) => d.id === id);
      assert.equal(doc.name, "binder.pdf");
      assert.equal(doc.dirty, true);
      await waitForToast(app, /Converted the DocuWorks document to PDF/);
    } finally {
      await app.stop();
    }
  });

  test("without the library the failure says DocuWorks is not installed", async () => {
    const home = tempDir("xdw-none");
    const file = fixture(home, "a.xdw");
    const env = { ...EN, TAVLENDO_SYSTEM_DIR: "" };
    const app = await launch({ home, env });
    try {
      await openThroughDialog(app, [file]);
      const toast = await waitForToast(app, /Could not convert/);
      assert.match(toast, /DocuWorks is not installed/);
      assert.equal((await documents(app)).docs.length, 0);
    } finally {
      await app.stop();
    }
  });
});
