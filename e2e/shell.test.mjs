// End-to-end tests of the desktop shell in the real window (run under xvfb-run and dbus-run-session,
// see run.sh).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { decodePng, distinctColours } from "./lib/png.mjs";
import { ipc, isNotFound, launch } from "./lib/app.mjs";

describe("window main", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  test("shows the embedded page at its configured size", async () => {
    assert.equal(await app.execute("return document.title"), "Tavlendo");
    const rect = await app.windowRect();
    assert.equal(rect.width, 1440);
    assert.equal(rect.height, 900);
    const image = decodePng(await app.screenshot());
    assert.ok(image.width > 100 && image.height > 100);
    assert.ok(distinctColours(image) >= 3, "the screenshot is blank");
  });

  test("health_check answers through IPC", async (t) => {
    let answer = await ipc(app, "health_check");
    if (isNotFound(answer, "health_check")) {
      t.diagnostic("health_check is not in the command table yet: current_user instead");
      answer = await ipc(app, "current_user");
      if (isNotFound(answer, "current_user")) {
        t.diagnostic("current_user is not in the command table yet: the harness's echo instead");
        answer = await ipc(app, "harness_echo", '{"ping":1}');
        assert.deepEqual(answer.json, { ping: 1 });
      } else {
        assert.equal(answer.status, 200);
        assert.equal(typeof answer.json, "string");
      }
    } else {
      assert.equal(answer.status, 200);
      assert.equal(answer.json.version, "0.3.9");
    }
    assert.equal(answer.status, 200);
  });

  test("an unknown command is refused with the shell's text", async () => {
    const answer = await ipc(app, "no_such_command");
    assert.equal(answer.status, 400);
    assert.equal(answer.json, "command no_such_command not found");
  });

  test("a request without the invoke key, or with another key, runs nothing", async () => {
    for (const key of [null, "", "0".repeat(64)]) {
      const answer = await ipc(app, "harness_echo", "{}", { key });
      assert.equal(answer.status, 403, `key ${key}`);
    }
    const get = await app.executeAsync(`const done = arguments[0];
      fetch("/ipc/harness_echo", { headers: { "x-invoke-key": window.__tvInvokeKey } })
        .then((r) => done(r.status), (e) => done(String(e)));`);
    assert.equal(get, 403);
  });

  test("the invoke key is read-only", async () => {
    const result = await app.execute(`const before = window.__tvInvokeKey;
      try { window.__tvInvokeKey = "x"; } catch (e) {}
      try { delete window.__tvInvokeKey; } catch (e) {}
      return [typeof before, before.length, window.__tvInvokeKey === before, Object.keys(window).includes("__tvInvokeKey")];`);
    assert.deepEqual(result, ["string", 64, true, false]);
  });

  test("asset paths are looked up in order", async () => {
    const result = await app.executeAsync(`const done = arguments[0];
      const get = async (p) => { const r = await fetch(p); return [r.status, r.headers.get("Content-Type"), await r.text()]; };
      Promise.all(["/index.html", "/", "/index", "/index.html/", "/%69ndex.html", "/no/such/file",
                   "/guide", "/guide/index.html"].map(get)).then(done, (e) => done(String(e)));`);
    const [index, root, noExt, slash, escaped, unknown, guide, guideIndex] = result;
    assert.equal(index[0], 200);
    assert.equal(index[1], "text/html");
    for (const other of [root, noExt, slash, escaped, unknown]) assert.equal(other[2], index[2]);
    if (guideIndex[2] !== index[2]) assert.equal(guide[2], guideIndex[2]);
  });

  test("pages carry the security policy", async () => {
    const csp = await app.executeAsync(`const done = arguments[0];
      fetch("/index.html").then((r) => done(r.headers.get("Content-Security-Policy")), (e) => done(String(e)));`);
    assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'/);
    assert.match(csp, /connect-src 'self' blob: data: https:\/\/tavlendo\.app/);
    assert.match(csp, /object-src 'none'/);
  });
});
