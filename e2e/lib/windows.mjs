// Several windows in one test: handing a document from the current page to another window through
// IPC, the receiving page's side of it, and finding the windows the program opens.
import { execFileSync } from "node:child_process";
import { pagePdfScript } from "./page_pdf.mjs";
import { ipc, waitForWorkspace } from "./app.mjs";
import { WebDriverError } from "./webdriver.mjs";

// Starts open_doc_window from the current page with a generated PDF of `size` bytes; the answer lands in
// window.__handoff ({status, json, ms}) once the receiving window confirmed. Returns the PDF's SHA-256.
export async function startHandoff(session, { place, id, meta = { name: "a.pdf" }, size = 2000 }) {
  await session.execute(pagePdfScript);
  const header = encodeURIComponent(JSON.stringify({ meta, place, id }));
  return session.executeAsync(`const [size, header, done] = arguments;
    const body = window.__makePdf(size);
    window.__handoff = null;
    window.__sha256(body).then((sha) => {
      const started = performance.now();
      fetch("/ipc/open_doc_window", { method: "POST", body, headers: { "Content-Type": "application/octet-stream",
        "x-invoke-key": window.__tvInvokeKey, "x-window-meta": header } })
        .then(async (r) => { window.__handoff = { status: r.status, json: await r.json(), ms: performance.now() - started }; })
        .catch((e) => { window.__handoff = { error: String(e) }; });
      done(sha);
    });`, size, header);
}

// The answer of the hand-off started in the current page, once it came.
export async function handoffAnswer(session) {
  return session.executeAsync(`const done = arguments[arguments.length - 1];
    const poll = () => window.__handoff ? done(window.__handoff) : setTimeout(poll, 20);
    poll();`);
}

// take_handoff from the current page: {meta, size, sha} or null when nothing waits.
export async function takeHandoff(session) {
  await session.execute(pagePdfScript);
  return session.executeAsync(`const done = arguments[arguments.length - 1];
    fetch("/ipc/take_handoff", { method: "POST", body: "{}", headers: { "Content-Type": "application/json",
      "x-invoke-key": window.__tvInvokeKey } })
      .then((r) => r.arrayBuffer())
      .then(async (buffer) => {
        if (buffer.byteLength < 4) return done(null);
        const n = new DataView(buffer).getUint32(0, true);
        const meta = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, n)));
        const bytes = new Uint8Array(buffer, 4 + n);
        done({ meta, size: bytes.byteLength, sha: await window.__sha256(bytes) });
      })
      .catch((e) => done({ error: String(e) }));`);
}

export async function finishHandoff(session, id, ok = true) {
  return (await ipc(session, "finish_handoff", JSON.stringify({ id, ok }))).json;
}

// Waits for a window handle the test has not seen, switches to it once its page runs and gives
// {handle, label}.
export async function switchToNewWindow(session, known) {
  for (let attempt = 0; attempt < 200; attempt++) {
    for (const handle of await session.windowHandles()) {
      if (known.includes(handle)) continue;
      await session.switchToWindow(handle);
      if (!(await session.url()).startsWith("tv://localhost/")) continue;
      await waitForWorkspace(session);
      return { handle, label: await session.execute("return window.__tvWindowLabel") };
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("no new window appeared");
}

// Counts events of these names in the current page (read back with eventCounts).
export function countEvents(session, names) {
  return session.execute(`window.__counts = window.__counts || {};
    for (const name of arguments[0]) {
      if (name in window.__counts) continue;
      window.__counts[name] = 0;
      addEventListener(name, () => window.__counts[name]++);
    }`, names);
}

export function eventCounts(session) {
  return session.execute("return window.__counts || {}");
}

// Waits until `condition(counts)` holds in the current page.
export async function waitForCounts(session, condition, what) {
  for (let i = 0; i < 200; i++) {
    const counts = await eventCounts(session);
    if (condition(counts)) return counts;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`never happened: ${what} (${JSON.stringify(await eventCounts(session))})`);
}

// Moves the real pointer of the display (WebDriver's pointer actions do not move the one GDK reports).
export function movePointer(x, y) {
  execFileSync("xdotool", ["mousemove", "--sync", String(x), String(y)]);
}

// Destroys the current page's window through the shell (the call dies with its page: not awaited).
export async function closeCurrentWindow(session) {
  const handle = await session.windowHandle();
  try {
    await session.execute(`fetch("/ipc/" + encodeURIComponent("plugin:window|destroy"), { method: "POST", body: "{}",
      headers: { "Content-Type": "application/json", "x-invoke-key": window.__tvInvokeKey } }).catch(() => {});`);
  } catch (e) {
    // The window may be gone before the script's result comes back.
    if (!(e instanceof WebDriverError)) throw e;
  }
  for (let i = 0; i < 100 && (await session.windowHandles()).includes(handle); i++) {
    await new Promise((r) => setTimeout(r, 50));
  }
}
