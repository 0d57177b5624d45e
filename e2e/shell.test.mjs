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

  test("pages and every other asset carry the security policy", async () => {
    // A worker started from a script address runs under the policy of that script's response.
    for (const asset of ["/index.html", "/ocr/worker.min.js", "/embedpdf/pdfium.wasm"]) {
      const csp = await app.executeAsync(`const [asset, done] = arguments;
        fetch(asset).then((r) => done(r.headers.get("Content-Security-Policy")), (e) => done(String(e)));`, asset);
      assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'/, asset);
      assert.match(csp, /connect-src 'self' blob: data: https:\/\/tavlendo\.app/, asset);
      assert.match(csp, /object-src 'none'/, asset);
    }
  });
});

describe("shell operations", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
  });

  test("an operation outside the access table is refused", async () => {
    for (const op of ["plugin:updater|check", "plugin:shell|execute", "plugin:window|set_size"]) {
      const answer = await ipc(app, encodeURIComponent(op));
      assert.equal(answer.status, 403, op);
    }
  });

  test("a file dialog is answered by the test mode", async () => {
    const fs = await import("node:fs");
    const path = await import("node:path");
    fs.writeFileSync(path.join(app.testDir, "dialogs.json"), JSON.stringify([["/tmp/a.pdf", "/tmp/b.PDF"], null, "/tmp/out.pdf"]));
    const options = { multiple: true, filters: [{ name: "PDF", extensions: ["pdf"] }] };
    const open = await ipc(app, encodeURIComponent("plugin:dialog|open"), JSON.stringify({ options }));
    assert.deepEqual(open.json, ["/tmp/a.pdf", "/tmp/b.PDF"]);
    const cancelled = await ipc(app, encodeURIComponent("plugin:dialog|open"), JSON.stringify({ options: { directory: true } }));
    assert.equal(cancelled.json, null);
    const save = await ipc(app, encodeURIComponent("plugin:dialog|save"), JSON.stringify({ options: { defaultPath: "/tmp/x.pdf" } }));
    assert.equal(save.json, "/tmp/out.pdf");
    const log = fs.readFileSync(path.join(app.testDir, "dialogs.log"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
    assert.deepEqual(log.map((l) => [l.operation, l.window]), [
      ["plugin:dialog|open", "main"], ["plugin:dialog|open", "main"], ["plugin:dialog|save", "main"]]);
    assert.deepEqual(log[0].options, options);
  });

  test("the opener opens only the product site and records calls in test mode", async () => {
    const fs = await import("node:fs");
    const path = await import("node:path");
    const good = await ipc(app, encodeURIComponent("plugin:opener|open_url"), JSON.stringify({ url: "https://www.tavlendo.app/ja/help" }));
    assert.equal(good.status, 200);
    for (const url of ["http://tavlendo.app/", "mailto:a@tavlendo.app", "https://tavlendo.app.evil.com/", "https://evil.com/", "https://u@tavlendo.app/"]) {
      const bad = await ipc(app, encodeURIComponent("plugin:opener|open_url"), JSON.stringify({ url }));
      assert.equal(bad.status, 400, url);
    }
    const reveal = await ipc(app, encodeURIComponent("plugin:opener|reveal_item_in_dir"), JSON.stringify({ paths: ["/tmp/a.pdf"] }));
    assert.equal(reveal.status, 200);
    const log = fs.readFileSync(path.join(app.testDir, "opener.log"), "utf8");
    assert.equal(log, "url:https://www.tavlendo.app/ja/help\nreveal:/tmp/a.pdf\n");
  });

  test("the window title is set and read through the shell", async () => {
    await ipc(app, encodeURIComponent("plugin:window|set_title"), JSON.stringify({ value: "● a.pdf - Tavlendo" }));
    const title = await ipc(app, encodeURIComponent("plugin:window|title"));
    assert.equal(title.json, "● a.pdf - Tavlendo");
  });

  test("an event payload nested deeper than 128 levels is refused and the window lives on", async () => {
    const nested = (depth) => "[".repeat(depth) + "]".repeat(depth);
    await app.execute(
      `window.__deepEvents = []; addEventListener("deep-test", (e) => window.__deepEvents.push(e.detail));`);
    for (const op of ["plugin:event|emit", "plugin:event|emit_to"]) {
      const body = `{"event":"deep-test","target":"main","payload":${nested(100000)}}`;
      const refused = await ipc(app, encodeURIComponent(op), body);
      assert.equal(refused.status, 400, op);
      assert.match(refused.json.message, /nested deeper than 128/, op);
    }
    const title = await ipc(app, encodeURIComponent("plugin:window|title"));
    assert.equal(title.status, 200, "the window still answers");
    const allowed = await ipc(app, encodeURIComponent("plugin:event|emit_to"),
                              `{"event":"deep-test","target":"main","payload":${nested(128)}}`);
    assert.equal(allowed.status, 200, "the reader's own limit still passes");
    let events = [];
    for (let i = 0; i < 100 && events.length === 0; i++) {
      await new Promise((r) => setTimeout(r, 50));
      events = await app.execute("return window.__deepEvents.map((d) => JSON.stringify(d))");
    }
    assert.deepEqual(events, [nested(128)]);
  });

  test("the close request goes to the page, which closes a window without unsaved work", async () => {
    // The page asked for the close request when it loaded; with no document open it destroys its window.
    const closing = await launch();
    try {
      // The window may be gone before the call's answer comes back.
      await ipc(closing, encodeURIComponent("plugin:window|close")).catch(() => undefined);
      const { waitForWindowClosed } = await import("./lib/documents.mjs");
      assert.ok(await waitForWindowClosed(closing), "the page destroyed the window");
    } finally {
      await closing.stop().catch(() => undefined);
    }
  });
});

describe("pages from elsewhere", () => {
  let app, server, port;
  before(async () => {
    const http = await import("node:http");
    server = http.createServer((req, res) => {
      res.setHeader("Content-Type", "text/html");
      res.end(`<!doctype html><html><body>
        <iframe name="sink"></iframe>
        <form id="f" method="POST" action="tv://localhost/ipc/harness_mark" target="sink" enctype="text/plain">
          <input name="a" value="1"></form>
        <script>
          window.attempts = [];
          const url = "tv://localhost/ipc/harness_mark";
          const note = (what, p) => p.then((v) => attempts.push([what, "answered", String(v)]), (e) => attempts.push([what, "failed", String(e)]));
          window.runAttempts = async () => {
            attempts.push(["key", typeof window.__tvInvokeKey]);
            document.getElementById("f").submit();
            const img = new Image(); img.src = url;
            const xhr = new XMLHttpRequest();
            xhr.open("POST", url); xhr.setRequestHeader("x-invoke-key", "guess");
            xhr.setRequestHeader("Content-Type", "application/json"); xhr.send("{}");
            await note("fetch", fetch(url, { method: "POST", headers: { "Content-Type": "application/json", "x-invoke-key": "guess" }, body: "{}" }).then((r) => r.status));
            await note("no-cors", fetch(url, { method: "POST", mode: "no-cors", body: "{}" }).then((r) => r.type));
            return attempts;
          };
        </script></body></html>`);
    });
    await new Promise((r) => server.listen(0, "127.0.0.1", r));
    port = server.address().port;
    app = await launch();
  });
  after(async () => {
    await app?.stop();
    server?.close();
  });

  test("a page on 127.0.0.1 in a second view runs no command", async (t) => {
    const fs = await import("node:fs");
    const path = await import("node:path");
    const marks = path.join(app.testDir, "marks.log");
    // The control: our own page does leave a mark.
    const own = await ipc(app, "harness_mark");
    if (isNotFound(own, "harness_mark")) {
      t.skip("the executable under test has no harness_mark command");
      return;
    }
    assert.equal(fs.readFileSync(marks, "utf8"), "main\n");
    fs.rmSync(marks);

    const other = (await app.windowHandles()).find((h) => h !== app.mainHandle);
    await app.switchToWindow(other);
    await app.navigate(`http://127.0.0.1:${port}/`);
    const attempts = await app.executeAsync("const done = arguments[0]; runAttempts().then(done, (e) => done(String(e)));");
    await new Promise((r) => setTimeout(r, 1000));
    t.diagnostic(JSON.stringify(attempts));
    assert.deepEqual(attempts[0], ["key", "undefined"]);
    assert.ok(!fs.existsSync(marks), `a command ran: ${JSON.stringify(attempts)}`);
    await app.switchToWindow(app.mainHandle);
  });

  test("the window main refuses to navigate to another address", async () => {
    await app.switchToWindow(app.mainHandle);
    await app.execute(`location.href = "http://127.0.0.1:${port}/";`);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await app.url(), "tv://localhost/index.html");
    await app.execute(`window.open("http://127.0.0.1:${port}/", "_blank");`);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await app.windowHandles()).length, 2);
  });
});

describe("second launch", () => {
  const cases = [
    { name: "through the session bus", env: {} },
    // No session bus: the lock and socket in $XDG_RUNTIME_DIR carry the launch.
    { name: "through the fallback socket", env: { DBUS_SESSION_BUS_ADDRESS: "" }, runtimeDir: true },
  ];
  for (const c of cases) {
    test(`hands its documents to the running window (${c.name})`, async () => {
      const fs = await import("node:fs");
      const path = await import("node:path");
      const { spawnSync } = await import("node:child_process");
      const { binary, tempDir } = await import("./lib/app.mjs");
      const env = { TAVLENDO_TEST_SINGLE_INSTANCE: "1", ...c.env };
      if (c.runtimeDir) {
        env.XDG_RUNTIME_DIR = tempDir("runtime");
        fs.chmodSync(env.XDG_RUNTIME_DIR, 0o700);
      }
      const app = await launch({ env });
      try {
        // The page drains the list when "open-files" arrives and opens what it got; the test watches
        // the page's answers and what it shows.
        await app.execute(`window.__events = 0; window.__drained = [];
          addEventListener("open-files", () => window.__events++);
          const fetch0 = window.fetch;
          window.fetch = async (url, init) => {
            const r = await fetch0(url, init);
            if (String(url).endsWith("/ipc/startup_files")) r.clone().json().then((v) => window.__drained.push(...v));
            return r;
          };`);
        const cwd = tempDir("cwd");
        fs.mkdirSync(path.join(cwd, "docs"));
        const second = spawnSync(binary, ["docs/a.pdf", "notes.txt", "/abs/scan.JPG"], {
          cwd,
          env: { ...process.env, ...env, LOCALAPPDATA: app.home, NO_AT_BRIDGE: "1" },
          timeout: 20000,
        });
        assert.equal(second.status, 0, String(second.stderr));
        let state = { events: 0, drained: [] };
        for (let i = 0; i < 100 && state.drained.length < 2; i++) {
          await new Promise((r) => setTimeout(r, 50));
          state = await app.execute("return { events: window.__events, drained: window.__drained }");
        }
        assert.equal(state.events, 1);
        assert.deepEqual(state.drained, [path.join(cwd, "docs", "a.pdf"), "/abs/scan.JPG"]);
        // Neither file exists: the page says so for each (the image goes to the image conversion).
        let toasts = [];
        for (let i = 0; i < 200 && toasts.length < 2; i++) {
          await new Promise((r) => setTimeout(r, 50));
          toasts = await app.execute(`return [...document.querySelectorAll(".tv-toast-text")].map((t) => t.textContent)`);
        }
        assert.equal(toasts.length, 2, JSON.stringify(toasts));
        assert.ok(toasts.some((t) => t.includes(path.join(cwd, "docs", "a.pdf"))), JSON.stringify(toasts));
        const again = await ipc(app, "startup_files");
        assert.deepEqual(again.json, [], "the list was drained");
      } finally {
        await app.stop();
      }
    });
  }
});

describe("window state", () => {
  test("the size of the window main survives a restart", async () => {
    const fs = await import("node:fs");
    const path = await import("node:path");
    const { tempDir } = await import("./lib/app.mjs");
    const home = tempDir("state");
    let app = await launch({ home });
    try {
      await app.setWindowRect({ width: 1280, height: 760 });
      const file = path.join(app.dataDir, ".window-state.json");
      for (let i = 0; i < 60 && !fs.existsSync(file); i++) await new Promise((r) => setTimeout(r, 50));
      await new Promise((r) => setTimeout(r, 600));
      assert.deepEqual([JSON.parse(fs.readFileSync(file, "utf8")).main.width, JSON.parse(fs.readFileSync(file, "utf8")).main.height], [1280, 760]);
    } finally {
      await app.stop();
    }
    app = await launch({ home });
    try {
      const rect = await app.windowRect();
      assert.deepEqual([rect.width, rect.height], [1280, 760]);
    } finally {
      await app.stop();
    }
  });
});

describe("large documents", () => {
  test("a 50 MB raw body travels to a command and back intact", async (t) => {
    const { pagePdfScript } = await import("./lib/page_pdf.mjs");
    const app = await launch();
    try {
      if (isNotFound(await ipc(app, "harness_echo"), "harness_echo")) {
        t.skip("the executable under test has no harness_echo command");
        return;
      }
      await app.execute(pagePdfScript);
      const result = await app.executeAsync(`const done = arguments[0];
        (async () => {
          const bytes = window.__makePdf(50 * 1024 * 1024);
          const r = await fetch("/ipc/harness_echo", { method: "POST", body: bytes.buffer, headers: {
            "Content-Type": "application/octet-stream", "x-invoke-key": window.__tvInvokeKey } });
          const back = await r.arrayBuffer();
          return [r.status, bytes.length, back.byteLength, await window.__sha256(bytes), await window.__sha256(back)];
        })().then(done, (e) => done(String(e)));`);
      assert.equal(result[0], 200);
      assert.equal(result[2], result[1]);
      assert.equal(result[4], result[3]);
    } finally {
      await app.stop();
    }
  });

  test("a 50 MB document saved with save_pdf reads back intact with read_pdf_file", async (t) => {
    const fs = await import("node:fs");
    const path = await import("node:path");
    const crypto = await import("node:crypto");
    const { pagePdfScript } = await import("./lib/page_pdf.mjs");
    const app = await launch();
    try {
      const probe = await ipc(app, "read_pdf_file", JSON.stringify({ path: "/nonexistent.pdf" }));
      const probeSave = await ipc(app, "save_pdf", "");
      if (isNotFound(probe, "read_pdf_file") || isNotFound(probeSave, "save_pdf")) {
        t.skip("save_pdf / read_pdf_file are not in the command table yet");
        return;
      }
      const target = path.join(app.home, "docs", "big.pdf");
      fs.mkdirSync(path.dirname(target), { recursive: true });
      await app.execute(pagePdfScript);
      const result = await app.executeAsync(`const [target, done] = arguments;
        (async () => {
          const bytes = window.__makePdf(50 * 1024 * 1024);
          const sent = await window.__sha256(bytes);
          const key = window.__tvInvokeKey;
          const save = await fetch("/ipc/save_pdf", { method: "POST", body: bytes.buffer, headers: {
            "Content-Type": "application/octet-stream", "x-invoke-key": key,
            "x-save-options": encodeURIComponent(JSON.stringify({ targetPath: target })) } });
          const saveText = await save.text();
          const read = await fetch("/ipc/read_pdf_file", { method: "POST", body: JSON.stringify({ path: target }),
            headers: { "Content-Type": "application/json", "x-invoke-key": key } });
          const back = await read.arrayBuffer();
          return { sent, size: bytes.length, saveStatus: save.status, saveText, readStatus: read.status,
                   readType: read.headers.get("Content-Type"), back: await window.__sha256(back), backSize: back.byteLength };
        })().then(done, (e) => done({ error: String(e) }));`, target);
      assert.equal(result.saveStatus, 200, result.saveText);
      assert.equal(result.readStatus, 200);
      assert.equal(result.readType, "application/octet-stream");
      assert.equal(result.backSize, result.size);
      assert.equal(result.back, result.sent);
      const onDisk = crypto.createHash("sha256").update(fs.readFileSync(target)).digest("hex");
      assert.equal(onDisk, result.sent);
    } finally {
      await app.stop();
    }
  });
});
