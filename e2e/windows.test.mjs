// Documents handed between real windows through IPC: a new window beside the sender, the window under
// the real pointer, and where a second launch's documents go afterwards. The receiving page takes and
// confirms the document through IPC from the test.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { spawnSync } from "node:child_process";
import { after, before, describe, test } from "node:test";
import { binary, ipc, launch } from "./lib/app.mjs";
import { decodePng, distinctColours } from "./lib/png.mjs";
import {
  countEvents, eventCounts, finishHandoff, handoffAnswer, movePointer, startHandoff, switchToNewWindow, takeHandoff,
  waitForCounts, closeCurrentWindow,
} from "./lib/windows.mjs";

describe("documents handed between windows", () => {
  let app;
  let receiver;  // {handle, label} of the window opened beside "main"
  const env = { TAVLENDO_TEST_SINGLE_INSTANCE: "1" };

  before(async () => {
    app = await launch({ env });
  });
  after(async () => {
    await app?.stop();
  });

  function secondLaunch(documents) {
    const result = spawnSync(binary, documents, {
      env: { ...process.env, ...env, LOCALAPPDATA: app.home, NO_AT_BRIDGE: "1" },
      timeout: 20000,
    });
    assert.equal(result.status, 0, String(result.stderr));
  }

  test("\"side\" opens a new window beside the sender and answers after its confirmation", async () => {
    await app.setWindowRect({ x: 100, y: 80, width: 1200, height: 800 });
    await countEvents(app, ["open-files"]);
    assert.equal((await ipc(app, "other_window_count")).json, 0);
    const sha = await startHandoff(app, { place: "side", id: "3f2b8c1e-0d4a-4c6e-9b7f-1a2b3c4d5e6f" });

    receiver = await switchToNewWindow(app, [app.mainHandle]);
    assert.match(receiver.label, /^w-[0-9a-f]{12}$/);
    await countEvents(app, ["open-files", "tv-handoff"]);
    const rect = await app.windowRect();
    assert.deepEqual([rect.x, rect.y, rect.width, rect.height], [140, 120, 1200, 800]);

    const taken = await takeHandoff(app);
    assert.deepEqual(taken.meta, { handoffId: "3f2b8c1e-0d4a-4c6e-9b7f-1a2b3c4d5e6f", name: "a.pdf" });
    assert.equal(taken.sha, sha, "the document arrives unchanged");
    assert.equal(await takeHandoff(app), null, "taken once");
    assert.equal((await ipc(app, "other_window_count")).json, 1);
    assert.equal(await finishHandoff(app, "3f2b8c1e-0d4a-4c6e-9b7f-1a2b3c4d5e6f"), true);
    assert.equal((await eventCounts(app))["tv-handoff"], 0, "a new window gets no event");

    const shot = path.join(app.testDir, "handoff-side.png");
    const png = await app.screenshot();
    fs.writeFileSync(shot, png);
    assert.ok(distinctColours(decodePng(png)) >= 3, "the new window shows the front end");

    // The receiving window was focused last: a second launch's documents go there.
    secondLaunch(["/abs/launched.pdf"]);
    await waitForCounts(app, (c) => c["open-files"] === 1, "open-files in the receiving window");
    // The receiving window's page takes the list and says the file does not exist.
    let toasts = [];
    for (let i = 0; i < 200 && !toasts.some((t) => t.includes("/abs/launched.pdf")); i++) {
      await new Promise((r) => setTimeout(r, 50));
      toasts = await app.execute(`return [...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent)`);
    }
    assert.ok(toasts.some((t) => t.includes("/abs/launched.pdf")), JSON.stringify(toasts));

    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.equal(answer.status, 200, JSON.stringify(answer));
    assert.deepEqual(answer.json, { label: receiver.label, merged: false });
    assert.equal((await eventCounts(app))["open-files"], 0, "not sent to the window main");
    assert.deepEqual((await ipc(app, "startup_files")).json, [], "taken by the receiving window");
  });

  test("\"cursor\" hands the document into the window under the real pointer", async () => {
    assert.ok(receiver, "needs the window of the first test");
    await app.setWindowRect({ x: 0, y: 0, width: 1024, height: 700 });
    await app.switchToWindow(receiver.handle);
    await app.setWindowRect({ x: 880, y: 480, width: 1024, height: 700 });
    movePointer(1500, 1000);
    await app.switchToWindow(app.mainHandle);
    const sha = await startHandoff(app, { place: "cursor", id: "cursor-1", meta: { name: "b.pdf", dirty: true } });

    await app.switchToWindow(receiver.handle);
    await waitForCounts(app, (c) => c["tv-handoff"] === 1, "tv-handoff in the window under the pointer");
    const taken = await takeHandoff(app);
    assert.deepEqual(taken.meta, { dirty: true, handoffId: "cursor-1", name: "b.pdf" });
    assert.equal(taken.sha, sha);
    await app.switchToWindow(app.mainHandle);
    assert.equal(await app.execute("return window.__handoff"), null, "taking is no confirmation: the sender still waits");
    await app.switchToWindow(receiver.handle);
    assert.equal(await finishHandoff(app, "cursor-1"), true);

    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.deepEqual(answer.json, { label: receiver.label, merged: true });
    assert.equal((await ipc(app, "other_window_count")).json, 1, "no window was opened");
  });

  test("once the receiving window is closed, a second launch goes to the window main", async () => {
    assert.ok(receiver, "needs the window of the first test");
    await app.switchToWindow(receiver.handle);
    await closeCurrentWindow(app);
    for (let i = 0; i < 100 && (await app.windowHandles()).includes(receiver.handle); i++) {
      await new Promise((r) => setTimeout(r, 50));
    }
    await app.switchToWindow(app.mainHandle);
    assert.equal((await ipc(app, "other_window_count")).json, 0);
    secondLaunch(["/abs/again.pdf"]);
    await waitForCounts(app, (c) => c["open-files"] === 1, "open-files in the window main");
  });

  test("a document for a window that closes before confirming ends the sender's call at once", async () => {
    const sha = await startHandoff(app, { place: "side", id: "closing" });
    assert.ok(sha);
    const other = await switchToNewWindow(app, [app.mainHandle]);
    assert.ok((await takeHandoff(app)).size > 0);
    await closeCurrentWindow(app);
    await app.switchToWindow(app.mainHandle);
    const answer = await handoffAnswer(app);
    assert.equal(answer.status, 400);
    assert.equal(answer.json.messageKey, "windows.error.closed", JSON.stringify(answer));
    assert.ok(answer.ms < 20000, `ended at once (${answer.ms} ms)`);
    assert.ok(!(await app.windowHandles()).includes(other.handle));
  });
});
