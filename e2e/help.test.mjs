// End-to-end tests of the help centre, the problem report and the update controls in the real window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, tempDir, waitForWorkspace } from "./lib/app.mjs";
import { answerDialogs, ctrlKey, dismissToasts, invoke, saveScreenshot, waitFor, waitForToast } from "./lib/documents.mjs";

const EN = { LANGUAGE: "en_US" };

async function click(app, testId) {
  await (await app.findElement(`[data-testid="${testId}"]`)).click();
}

async function typeInto(app, testId, text) {
  await (await app.findElement(`[data-testid="${testId}"]`)).sendKeys(text);
}

function openerLog(app) {
  const file = path.join(app.testDir, "opener.log");
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8") : "";
}

function pressEscape(app) {
  return app.performActions([{ type: "key", id: "kb", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }]);
}

async function waitUntil(check, what, ms = 10000) {
  const started = Date.now();
  while (!check()) {
    if (Date.now() - started > ms) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The report endpoint answers from a stub in the page: no test reaches the real site.
async function stubFetch(app, status) {
  await app.execute(`window.__reportCalls = [];
    const real = window.__realFetch ?? window.fetch;
    window.__realFetch = real;
    window.fetch = async (url, init) => {
      if (String(url).endsWith("/api/tavlendo/report")) {
        window.__reportCalls.push({ url: String(url), headers: init.headers, body: init.body });
        return new Response("{}", { status: ${status} });
      }
      return real(url, init);
    };`);
}

describe("help centre and problem report", () => {
  let app;
  let dir;
  before(async () => {
    app = await launch({ env: EN });
    dir = tempDir("help");
  });
  after(() => app?.stop());

  test("nothing of the updater shows", async () => {
    await waitFor(app, `document.querySelector('[data-testid="home-tab"]') || document.querySelector(".tv-main")`, 10000, "the workspace");
    assert.equal(await app.execute(`return document.querySelectorAll('[data-testid^="update-"]').length`), 0);
    assert.deepEqual(await invoke(app, "update_support"), { v: { enabled: false, reason: "dev" } });
  });

  test("search counts matches, a section title keeps its section, a link is opened, Escape closes", async () => {
    await click(app, "help-button");
    await waitFor(app, `document.querySelector('[data-testid="help-centre"]')`, 10000, "the help centre");
    await saveScreenshot(app, "help-manual-en.png");
    await typeInto(app, "help-search", "pages");
    await waitFor(app, `document.querySelector('[data-testid="help-count-manual"]')`, 10000, "the match count");
    const items = await app.execute(`return [...document.querySelectorAll('[data-testid="help-section-pages"] li')].length`);
    assert.equal(items, 5);
    const count = await app.execute(`return document.querySelector('[data-testid="help-count-manual"]').textContent`);
    assert.match(count, /^\d+ found$/);
    await saveScreenshot(app, "help-search-en.png");
    await click(app, "help-tab-faq");
    await click(app, "help-tab-keys");
    await waitFor(app, `document.querySelector('[data-testid="help-centre"] .tv-keys-section')`, 10000, "the keys");
    await click(app, "help-site");
    await waitUntil(() => /utm_content=help_site/.test(openerLog(app)), "the site opened");
    await click(app, "help-notices-link");
    await waitFor(app, `document.querySelector('[data-testid="help-notices"] table')`, 10000, "the notices table");
    const notices = await app.execute(`return document.querySelector('[data-testid="help-notices"]').textContent`);
    assert.match(notices, /react/);
    assert.match(notices, /libqpdf/);
    assert.doesNotMatch(notices, /notices\.mjs/);
    await saveScreenshot(app, "help-notices-en.png");
    await pressEscape(app);
    await waitFor(app, `!document.querySelector('[data-testid="help-centre"]')`, 10000, "the help centre closed");
    const log = openerLog(app);
    assert.match(log, /https:\/\/tavlendo\.app\/en\?utm_source=tavlendo&utm_medium=app&utm_content=help_site/);
  });

  test("the top strip opens the report; F1 over it shows the keyboard help on top, whose Escape leaves the report open", async () => {
    assert.equal(await app.execute(`return document.querySelector('[data-testid="report-button"]').title`), "Report a problem or request");
    await click(app, "report-button");
    await waitFor(app, `document.querySelector('[data-testid="problem-report"]')`, 10000, "the report");
    await app.pressKeys(["\uE031"]);
    await waitFor(app, `document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the keyboard help over the report");
    const onTop = await app.execute(`const r = document.querySelector('[data-testid="keyboard-help"]').getBoundingClientRect();
      return !!document.elementFromPoint(r.left + r.width / 2, r.top + 20)?.closest('[data-testid="keyboard-help"]')`);
    assert.ok(onTop, "the keyboard help is drawn above the report");
    await saveScreenshot(app, "keys-over-report-en.png");
    await pressEscape(app);
    await waitFor(app, `!document.querySelector('[data-testid="keyboard-help"]')`, 10000, "the keyboard help closed");
    assert.ok(await app.execute(`return !!document.querySelector('[data-testid="problem-report"]')`), "the report stays open");
    await pressEscape(app);
    await waitFor(app, `!document.querySelector('[data-testid="problem-report"]')`, 10000, "the report closed");
  });

  test("the report: review with the log, save with a byte-order mark, copy, send refused then accepted", async () => {
    await click(app, "help-button");
    await click(app, "help-report");
    await waitFor(app, `document.querySelector('[data-testid="problem-report"]')`, 10000, "the report");
    assert.equal(await app.execute(`return document.querySelector('[data-testid="report-review"]').disabled`), true);
    await typeInto(app, "report-doing", "Opened a file");
    await typeInto(app, "report-happened", "It froze");
    await saveScreenshot(app, "report-form-en.png");
    await click(app, "report-review");
    await waitFor(app, `document.querySelector('[data-testid="report-text"]')`, 10000, "the review");
    const text = await app.execute(`return document.querySelector('[data-testid="report-text"]').value`);
    assert.match(text, /^\[Tavlendo issue report\]\nType: Issue\n/);
    assert.match(text, /Environment: Linux（[\w-]+）、Screen \d+×\d+ \(scale \d+%\)/);
    assert.match(text, /■ Recent log \(80 lines; user folder replaced with %USERPROFILE%\)/);
    assert.doesNotMatch(text, /Windows|WebView2/);
    await saveScreenshot(app, "report-review-en.png");

    const file = path.join(dir, "report.txt");
    answerDialogs(app, [file]);
    await click(app, "report-save");
    await waitForToast(app, /^Report saved$/);
    const bytes = fs.readFileSync(file);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.equal(bytes.subarray(3).toString("utf8"), text);

    await click(app, "report-copy");
    await waitForToast(app, /^Report copied$/);
    const copied = execFileSync("xclip", ["-selection", "clipboard", "-o"], { timeout: 10000 }).toString("utf8");
    assert.equal(copied, text);
    await dismissToasts(app);

    for (const [status, message] of [
      [429, /^The report could not be sent: Too many reports/],
      [500, /^The report could not be sent: The server answered 500$/],
    ]) {
      await stubFetch(app, status);
      await click(app, "report-send");
      await waitForToast(app, message);
      await dismissToasts(app);
    }
    await stubFetch(app, 200);
    await click(app, "report-send");
    await waitForToast(app, /^Report sent/);
    const calls = await app.execute(`return window.__reportCalls`);
    assert.equal(calls.length, 1);
    assert.equal(calls[0].url, "https://tavlendo.app/api/tavlendo/report");
    assert.deepEqual(calls[0].headers, { "Content-Type": "text/plain;charset=UTF-8" });
    const body = JSON.parse(calls[0].body);
    assert.equal(body.app, "Tavlendo");
    assert.equal(body.kind, "不具合");
    assert.equal(body.text, text);
    await waitFor(app, `!document.querySelector('[data-testid="problem-report"]')`, 10000, "the report closed");
  });

  test("keys typed in the report stay there; send stays disabled for a reviewed text of 9 characters", async () => {
    await click(app, "help-button");
    await click(app, "help-report");
    await typeInto(app, "report-doing", "x");
    // Ctrl+O typed in the report stays there: no file dialog opens.
    const dialogsLog = path.join(app.testDir, "dialogs.log");
    fs.rmSync(dialogsLog, { force: true });
    await ctrlKey(app, "o");
    await typeInto(app, "report-doing", "y");
    await waitFor(app, `document.querySelector('[data-testid="report-doing"]').value === "xy"`, 10000, "the typed text");
    assert.equal(fs.existsSync(dialogsLog) ? fs.readFileSync(dialogsLog, "utf8").trim() : "", "");
    assert.ok(await app.execute(`return !!document.querySelector('[data-testid="problem-report"]')`));
    await click(app, "report-review");
    const area = await app.findElement('[data-testid="report-text"]');
    await app.execute(`const a = document.querySelector('[data-testid="report-text"]'); a.select();`);
    await area.sendKeys("123456789");
    await waitFor(app, `document.querySelector('[data-testid="report-text"]').value === "123456789"`, 10000, "nine characters");
    assert.equal(await app.execute(`return document.querySelector('[data-testid="report-send"]').disabled`), true);
    await area.sendKeys("0");
    await waitFor(app, `!document.querySelector('[data-testid="report-send"]').disabled`, 10000, "send enabled at ten");
    await click(app, "report-back");
    await click(app, "report-cancel");
    await waitFor(app, `!document.querySelector('[data-testid="problem-report"]')`, 10000, "the report closed");
  });

  test("the help centre and the report in Japanese and Mongolian", async () => {
    for (const locale of ["ja", "mn", "system"]) {
      await (await app.findElement(`.tv-compact-language select option[value="${locale}"]`)).click();
      if (locale === "system") break;
      await waitFor(app, `document.documentElement.lang === "${locale}"`, 10000, `the page in ${locale}`);
      await click(app, "help-button");
      await waitFor(app, `document.querySelector('[data-testid="help-centre"]')`, 10000, "the help centre");
      await saveScreenshot(app, `help-manual-${locale}.png`);
      await click(app, "help-report");
      await typeInto(app, "report-doing", "x");
      await saveScreenshot(app, `report-form-${locale}.png`);
      await click(app, "report-review");
      await waitFor(app, `document.querySelector('[data-testid="report-text"]')`, 10000, "the review");
      const text = await app.execute(`return document.querySelector('[data-testid="report-text"]').value`);
      if (locale === "ja") assert.match(text, /^【Tavlendo 不具合の報告】\n種類：不具合\n/);
      await saveScreenshot(app, `report-review-${locale}.png`);
      await pressEscape(app);
      await waitFor(app, `!document.querySelector('[data-testid="problem-report"]')`, 10000, "the report closed");
    }
    await waitFor(app, `document.documentElement.lang === "en"`, 10000, "the page in English again");
  });
});

describe("updates", () => {
  let app;
  before(async () => {
    app = await launch({ env: EN });
  });
  after(() => app?.stop());

  // The log line itself is checked by the unit tests: the test harness runs without a log file.
  test("a version change shows the toast and stores the new version", async () => {
    // The workspace shows before the page's start-up step has its answer from the shell: a step still
    // waiting would store the running version over the older one written below, and the new page
    // would see no change.
    const version = await waitFor(app, `localStorage.getItem("tv.update.lastVersion")`, 10000, "the first page's version stored");
    assert.notEqual(version, "0.0.1");
    // The toast stays a few seconds: poll for it from the moment the new page exists.
    await app.execute(`localStorage.setItem("tv.update.lastVersion", "0.0.1"); window.__tvOldPage = true; setTimeout(() => location.reload(), 0);`);
    // While the page reloads, a script may find no frame to run in: ask again.
    const started = Date.now();
    for (;;) {
      const seen = await app
        .execute(`return !window.__tvOldPage && [...document.querySelectorAll(".tv-toast-text")].some((t) => t.textContent === ${JSON.stringify(`Updated to version ${version}`)})`)
        .catch(() => false);
      if (seen) break;
      assert.ok(Date.now() - started < 30000, "the version toast");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await waitForWorkspace(app);
    await waitFor(app, `localStorage.getItem("tv.update.lastVersion") === ${JSON.stringify(version)}`, 10000, "the version stored");
    assert.equal(await app.execute(`return document.querySelectorAll('[data-testid^="update-"]').length`), 0);
  });
});
