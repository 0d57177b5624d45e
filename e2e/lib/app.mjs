// Starting the program for a test: its own data folder and test-mode folder, the real window "main"
// selected in the WebDriver session, and helpers that call the IPC route from inside the page.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startApp } from "./webdriver.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

// The executable under test: TAVLENDO_E2E_BINARY, else the shell harness of the build folder.
export const binary = process.env.TAVLENDO_E2E_BINARY ?? path.join(root, process.env.TAVLENDO_BUILD_DIR ?? "build", "tavlendo-shell-harness");

export function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `tv-e2e-${name}-`));
}

// Starts the program; `home` keeps the data folder across restarts when given. `onSession` gets the
// session as soon as the program runs, before the workspace shows (so that a caller can still stop a
// launch that fails on its way up).
export async function launch({ args = [], home = tempDir("home"), env = {}, onSession = null } = {}) {
  const testDir = path.join(home, "test");
  fs.mkdirSync(testDir, { recursive: true });
  const session = await startApp({
    binary,
    args,
    env: { LOCALAPPDATA: home, TAVLENDO_TEST_DIR: testDir, NO_AT_BRIDGE: "1", ...env },
  });
  session.home = home;
  session.testDir = testDir;
  session.dataDir = path.join(home, "com.tavlendo.desktop");
  onSession?.(session);
  // Element lookups wait (up to 10 s) for the element to appear.
  await session.setTimeouts({ script: 120000, implicit: 10000 });
  session.mainHandle = await findMainWindow(session);
  await waitForWorkspace(session);
  return session;
}

// Waits until the front end shows its workspace; a failure screen ends the wait with its text.
export async function waitForWorkspace(session) {
  const state = await session.executeAsync(`const done = arguments[arguments.length - 1];
    const check = () => {
      if (document.querySelector('[data-testid="workspace"]')) return "workspace";
      const failure = document.querySelector('.tv-failure');
      return failure ? "failure: " + failure.textContent : null;
    };
    const first = check();
    if (first) { done(first); } else {
      const observer = new MutationObserver(() => { const s = check(); if (s) { observer.disconnect(); done(s); } });
      observer.observe(document.documentElement, { childList: true, subtree: true, attributes: true });
    }`);
  if (state !== "workspace") throw new Error(`the front end did not start: ${state}`);
}

async function findMainWindow(session) {
  for (let attempt = 0; attempt < 100; attempt++) {
    for (const handle of await session.windowHandles()) {
      await session.switchToWindow(handle);
      if ((await session.url()).startsWith("tv://localhost/")) {
        await session.executeAsync(`const done = arguments[arguments.length - 1];
          if (document.readyState === "complete") done(); else addEventListener("load", () => done());`);
        return handle;
      }
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("the window main never showed our page");
}

// Runs an IPC call from the current page: {status, type, json | bytes (length + sha256 hex)}.
export const ipcScript = `
  const [command, body, headers, key, done] = arguments;
  const init = { method: "POST", headers: { ...headers } };
  if (key !== null) init.headers["x-invoke-key"] = key === "__own__" ? window.__tvInvokeKey : key;
  if (typeof body === "string") { init.body = body; init.headers["Content-Type"] ??= "application/json"; }
  fetch("/ipc/" + command, init).then(async (r) => {
    const type = r.headers.get("Content-Type");
    const data = await r.arrayBuffer();
    const out = { status: r.status, type };
    if (type && type.startsWith("application/json")) out.json = JSON.parse(new TextDecoder().decode(data));
    else out.size = data.byteLength;
    done(out);
  }).catch((e) => done({ error: String(e) }));`;

export function ipc(session, command, body = "{}", { headers = {}, key } = {}) {
  return session.executeAsync(ipcScript, command, body, headers, key === undefined ? "__own__" : key);
}

// Sends raw bytes (an ArrayBuffer body, as the front end does) or a JSON text from inside the page,
// with optional headers: {status, type, json | base64}.
export const sendScript = `
  const [command, base64, json, headers, done] = arguments;
  const init = { method: "POST", headers: { ...headers, "x-invoke-key": window.__tvInvokeKey } };
  if (json !== null) { init.body = json; init.headers["Content-Type"] = "application/json"; }
  else { init.body = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)).buffer; init.headers["Content-Type"] = "application/octet-stream"; }
  fetch("/ipc/" + command, init).then(async (r) => {
    const type = r.headers.get("Content-Type");
    const data = new Uint8Array(await r.arrayBuffer());
    if (type && type.startsWith("application/json")) { done({ status: r.status, type, json: JSON.parse(new TextDecoder().decode(data)) }); return; }
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    done({ status: r.status, type, base64: btoa(text) });
  }).catch((e) => done({ error: String(e) }));`;

export function sendBytes(session, command, bytes, { json = null, headers = {} } = {}) {
  return session.executeAsync(sendScript, command, bytes ? Buffer.from(bytes).toString("base64") : "", json, headers);
}

export function isNotFound(answer, command) {
  return answer.status >= 400 && answer.json === `command ${command} not found`;
}
