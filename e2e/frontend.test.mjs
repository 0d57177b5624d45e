// End-to-end tests of the front end in the real window: boot under the security policy, languages,
// the IPC wrapper with large and Blob bodies, the in-page OCR engine, and that nothing leaves the
// application's origin.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { decodePng, distinctColours } from "./lib/png.mjs";

const screenshotDir = path.resolve(process.env.TAVLENDO_BUILD_DIR ?? "build", "e2e-screenshots");

async function text(app, selector) {
  return (await app.findElement(selector)).text();
}

// The desk is the start view; the home screen is one tab further.
async function showHome(app) {
  await (await app.findElement('[data-testid="home-tab"]')).click();
  await app.findElement('[data-testid="home"]');
}

async function chooseLanguage(app, value) {
  // Clicking the option selects it (clicking the select itself would open the native menu).
  const select = await app.findElement(".tv-compact-language select");
  await (await select.findElement(`option[value="${value}"]`)).click();
  // The page re-renders in the new language; wait until the document says so.
  await app.executeAsync(`const [value, done] = arguments;
    if (document.documentElement.lang === value) done();
    else new MutationObserver((_, o) => { if (document.documentElement.lang === value) { o.disconnect(); done(); } })
      .observe(document.documentElement, { attributes: true });`, value === "system" ? "en" : value);
}

async function saveScreenshot(app, name) {
  fs.mkdirSync(screenshotDir, { recursive: true });
  const png = await app.screenshot();
  fs.writeFileSync(path.join(screenshotDir, name), png);
  const image = decodePng(png);
  assert.ok(distinctColours(image) >= 8, `${name} looks blank`);
}

describe("start screen", () => {
  test("the workspace appears with the version badge once the engine started under the policy", async () => {
    const app = await launch({ env: { LANGUAGE: "ja_JP" } });
    try {
      assert.equal(await text(app, '[data-testid="version-badge"]'), "バージョン 0.3.9");
      await showHome(app);
      assert.equal(await text(app, ".tv-home-version"), "バージョン 0.3.9");
      assert.equal(await app.execute("return document.documentElement.lang"), "ja");
      // The window's label, read-only, from the shell's per-window script.
      const label = await app.execute(`const before = window.__tvWindowLabel;
        try { window.__tvWindowLabel = "w-000000000000"; } catch (e) {}
        return [before, window.__tvWindowLabel];`);
      assert.deepEqual(label, ["main", "main"]);
      const icon = await app.execute(`const img = document.querySelector(".tv-home-icon");
        return [img.complete, img.naturalWidth];`);
      assert.deepEqual(icon, [true, 256]);
      await saveScreenshot(app, "start-ja.png");
    } finally {
      await app.stop();
    }
  });

  test("a language switch changes the texts and survives a restart", async () => {
    const home = tempDir("lang");
    let app = await launch({ home, env: { LANGUAGE: "ja_JP" } });
    try {
      assert.equal(await text(app, '[data-testid="home-tab"]'), "開く");
      await chooseLanguage(app, "en");
      assert.equal(await text(app, '[data-testid="home-tab"]'), "Open");
      assert.equal(await text(app, '[data-testid="version-badge"]'), "Version 0.3.9");
      await saveScreenshot(app, "start-en.png");
      await chooseLanguage(app, "mn");
      assert.equal(await text(app, '[data-testid="home-tab"]'), "Нээх");
      await saveScreenshot(app, "start-mn.png");
      await chooseLanguage(app, "en");
    } finally {
      await app.stop();
    }
    assert.ok(fs.existsSync(path.join(home, "com.tavlendo.desktop", "webview")), "the page's storage is in the data folder");
    app = await launch({ home, env: { LANGUAGE: "ja_JP" } });
    try {
      assert.equal(await app.execute("return document.documentElement.lang"), "en");
      assert.equal(await text(app, '[data-testid="home-tab"]'), "Open");
      assert.equal(await app.execute('return localStorage.getItem("tavlendo.locale.v1")'), '{"version":1,"preference":"en"}');
    } finally {
      await app.stop();
    }
  });

  const starts = [
    { name: "a fresh profile follows the system language", existing: false, env: { LANGUAGE: "mn_MN" }, lang: "mn", tab: "Нээх" },
    { name: "an existing profile without a stored choice starts in Japanese", existing: true, env: { LANGUAGE: "en_US" }, lang: "ja", tab: "開く" },
  ];
  for (const start of starts) {
    test(start.name, async () => {
      const home = tempDir("start");
      if (start.existing) {
        // A data folder with a database from before the language choice existed.
        fs.mkdirSync(path.join(home, "com.tavlendo.desktop"), { recursive: true, mode: 0o700 });
        fs.writeFileSync(path.join(home, "com.tavlendo.desktop", "tavlendo.db"), "");
      }
      const app = await launch({ home, env: start.env });
      try {
        assert.equal(await app.execute("return document.documentElement.lang"), start.lang);
        assert.equal(await text(app, '[data-testid="home-tab"]'), start.tab);
        await showHome(app);
        const select = await app.findElement(".tv-language-full select");
        assert.equal(await select.property("value"), start.existing ? "ja" : "system");
      } finally {
        await app.stop();
      }
    });
  }
});

describe("the page's own route and engines", () => {
  let app;
  before(async () => {
    app = await launch({ env: { LANGUAGE: "en_US" } });
  });
  after(async () => {
    await app?.stop();
  });

  test("a Blob body and a 5 MB raw body come back intact from harness_echo", async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      (async () => {
        const digest = async (data) => Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", data)))
          .map((b) => b.toString(16).padStart(2, "0")).join("");
        const big = new Uint8Array(5 * 1024 * 1024);
        for (let i = 0; i < big.length; i++) big[i] = (i * 2654435761) >>> 24;
        const echoBig = await window.__tvTest.invoker.callRaw("harness_echo", big);
        const blob = new Blob(["%PDF-1.7 blob body ", new Uint8Array([0, 1, 2, 255])], { type: "application/pdf" });
        const echoBlob = await window.__tvTest.invoker.callRaw("harness_echo", blob);
        const json = await window.__tvTest.invoker.call("harness_echo", { a: [1, "ü"] });
        return {
          big: [big.length, echoBig.length, await digest(big), await digest(echoBig)],
          blob: [blob.size, echoBlob.length, await digest(await blob.arrayBuffer()), await digest(echoBlob)],
          json,
        };
      })().then(done, (e) => done({ error: String(e) }));`);
    assert.equal(result.error, undefined);
    assert.equal(result.big[1], result.big[0]);
    assert.equal(result.big[3], result.big[2]);
    assert.equal(result.blob[1], result.blob[0]);
    assert.equal(result.blob[3], result.blob[2]);
    assert.deepEqual(result.json, { a: [1, "ü"] });
  });

  test("createOcrWorker reads a word drawn on a canvas", async () => {
    const words = await app.executeAsync(`const done = arguments[0];
      (async () => {
        const canvas = document.createElement("canvas");
        canvas.width = 900; canvas.height = 220;
        const ctx = canvas.getContext("2d");
        ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, canvas.width, canvas.height);
        ctx.fillStyle = "#000"; ctx.font = "bold 96px sans-serif"; ctx.textBaseline = "middle";
        ctx.fillText("Tavlendo paper", 40, 110);
        const worker = await window.__tvTest.createOcrWorker("en");
        try {
          const { data } = await worker.recognize(canvas);
          return data.text;
        } finally {
          await worker.terminate();
        }
      })().then(done, (e) => done("error: " + String(e)));`);
    assert.match(words, /Tavlendo/);
    assert.match(words, /paper/);
  });

  test("the page's Japanese font is our own Noto Sans JP", async () => {
    const faces = await app.executeAsync(`const done = arguments[0];
      document.fonts.load('16px "Noto Sans JP"', "日本語").then(
        (list) => done(list.map((f) => [f.family, f.weight, f.status])), (e) => done(String(e)));`);
    assert.deepEqual(faces, [["Noto Sans JP", "400", "loaded"]]);
  });

  test("nothing the page loaded or was refused lies outside tv://localhost", async () => {
    const { resources, violations } = await app.execute("return { resources: window.__tvTest.resources(), violations: window.__tvTest.violations() };");
    // What the page asked for includes its engines (the OCR test ran before this one).
    for (const own of ["tv://localhost/embedpdf/pdfium.wasm", "tv://localhost/ocr/worker.min.js", "tv://localhost/tavlendo-icon.png"]) {
      assert.ok(resources.includes(own), `${own} not in ${JSON.stringify(resources)}`);
    }
    assert.ok(resources.some((r) => r.startsWith("blob:tv://localhost/")), "the engine worker");
    const outside = resources.filter((r) => !r.startsWith("tv://localhost/") && !r.startsWith("blob:tv://localhost/"));
    assert.deepEqual(outside, []);
    assert.deepEqual(violations, []);
  });
});
