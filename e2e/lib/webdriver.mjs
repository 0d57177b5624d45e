// A small W3C WebDriver client (Node's fetch, no dependencies) and a helper that starts the real
// executable through WebKitWebDriver.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? status}: ${value?.message ?? ""}`);
    this.status = status;
    this.value = value;
  }
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async command(method, path, body) {
    const response = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json().catch(() => ({}));
    if (!response.ok) throw new WebDriverError(response.status, json.value);
    return json.value;
  }

  execute(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  // `script` is a function body; its last argument is the callback that ends the script.
  executeAsync(script, ...args) {
    return this.command("POST", "/execute/async", { script, args });
  }
  // The window as drawn. Waits for two frames first, so the picture shows the DOM as it is now and not
  // the last frame drawn before the latest change (a page whose frames stop falls back after 500 ms).
  //
  // WebKit answers a screenshot after the view's next drawing. Without accelerated compositing (the
  // window under Xvfb's software rasterizer) a page that does not change is never drawn again, and the
  // request would wait for ever; so until the picture is taken, a 1-pixel element changes between two
  // fully transparent colours, which damages the view at every frame and shows nothing.
  async screenshot() {
    await this.executeAsync(`const done = arguments[arguments.length - 1];
      let called = false;
      const finish = () => { if (!called) { called = true; done(); } };
      window.__tvShotRedraw?.stop();
      const dot = document.createElement("div");
      dot.style.cssText = "position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;background:rgba(0,0,0,0)";
      document.documentElement.append(dot);
      let flip = false;
      const timer = setInterval(() => { flip = !flip; dot.style.background = flip ? "rgba(255,255,255,0)" : "rgba(0,0,0,0)"; }, 16);
      const stop = () => { clearInterval(timer); dot.remove(); if (window.__tvShotRedraw?.stop === stop) delete window.__tvShotRedraw; };
      window.__tvShotRedraw = { stop };
      setTimeout(stop, 30000);
      requestAnimationFrame(() => requestAnimationFrame(finish));
      setTimeout(finish, 500);`);
    try {
      return Buffer.from(await this.command("GET", "/screenshot"), "base64");
    } finally {
      await this.execute(`window.__tvShotRedraw?.stop()`).catch(() => {});
    }
  }
  windowRect() {
    return this.command("GET", "/window/rect");
  }
  setWindowRect(rect) {
    return this.command("POST", "/window/rect", rect);
  }
  windowHandle() {
    return this.command("GET", "/window");
  }
  windowHandles() {
    return this.command("GET", "/window/handles");
  }
  newWindow() {
    return this.command("POST", "/window/new", { type: "window" });
  }
  switchToWindow(handle) {
    return this.command("POST", "/window", { handle });
  }
  navigate(url) {
    return this.command("POST", "/url", { url });
  }
  url() {
    return this.command("GET", "/url");
  }
  // Elements (W3C): a reference is {"element-6066-11e4-a52e-4f735466cecf": id}.
  async findElement(selector, using = "css selector") {
    return new Element(this, elementId(await this.command("POST", "/element", { using, value: selector })));
  }
  async findElements(selector, using = "css selector") {
    return (await this.command("POST", "/elements", { using, value: selector })).map((ref) => new Element(this, elementId(ref)));
  }
  // Input through the Actions API; `actions` is the W3C list of input sources.
  performActions(actions) {
    return this.command("POST", "/actions", { actions });
  }
  releaseActions() {
    return this.command("DELETE", "/actions");
  }
  // Presses and releases each key of `keys` (W3C key values, e.g. "\uE031" for F1) with the keyboard.
  pressKeys(keys) {
    const keyActions = [];
    for (const key of keys) keyActions.push({ type: "keyDown", value: key }, { type: "keyUp", value: key });
    return this.performActions([{ type: "key", id: "keyboard", actions: keyActions }]);
  }
  setTimeouts(timeouts) {
    return this.command("POST", "/timeouts", timeouts);
  }
  // Bounded: after the page's process crashed the driver may never answer, and the test would hang
  // instead of failing.
  async quit() {
    await fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(20000) }).catch(() => {});
  }
}

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

function elementId(reference) {
  return reference[ELEMENT_KEY];
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  command(method, path, body) {
    return this.session.command(method, `/element/${this.id}${path}`, body);
  }
  click() {
    return this.command("POST", "/click", {});
  }
  sendKeys(text) {
    return this.command("POST", "/value", { text });
  }
  text() {
    return this.command("GET", "/text");
  }
  attribute(name) {
    return this.command("GET", `/attribute/${encodeURIComponent(name)}`);
  }
  property(name) {
    return this.command("GET", `/property/${encodeURIComponent(name)}`);
  }
  async findElement(selector, using = "css selector") {
    return new Element(this.session, elementId(await this.command("POST", "/element", { using, value: selector })));
  }
  // The W3C reference, for passing the element to a script.
  toJSON() {
    return { [ELEMENT_KEY]: this.id };
  }
}

// The processes whose parent is `pid`.
function childrenOf(pid) {
  const children = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      // The fields after the command's closing parenthesis: state, then the parent's id.
      if (Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]) === pid) children.push(Number(entry));
    } catch {
      // The process ended meanwhile.
    }
  }
  return children;
}

// Every process below `pid` (children, their children …), from one reading of /proc.
export function descendantsOf(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
    } catch {
      // The process ended meanwhile.
    }
  }
  const found = [];
  for (let next = [pid]; next.length > 0; ) {
    next = next.flatMap((p) => children.get(p) ?? []);
    found.push(...next);
  }
  return found;
}

// Starts WebKitWebDriver and, through it, `binary --automation …args`. `env` is added to the
// environment of the driver, which the program inherits.
export async function startApp({ binary, args = [], env = {} }) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  driver.stdout.on("data", (d) => (output += d));
  driver.stderr.on("data", (d) => (output += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) break;
    } catch {
      if (i > 100) throw new Error(`WebKitWebDriver did not start: ${output}`);
      await sleep(50);
    }
  }
  const response = await fetch(`${base}/session`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } },
      },
    }),
  });
  const json = await response.json();
  if (!response.ok) {
    driver.kill();
    throw new Error(`session not created: ${JSON.stringify(json)} ${output}`);
  }
  const session = new Session(base, json.value.sessionId);
  session.driver = driver;
  session.output = () => output;
  session.stop = async () => {
    // The program the driver started: when its page crashed the session cannot end it, and it would
    // keep running and holding the driver's output open, so that the test file never ends.
    const programs = childrenOf(driver.pid);
    await session.quit();
    driver.kill();
    // A driver that already ended by a signal has no exit code, and its exit event has gone by.
    await new Promise((resolve) => (driver.exitCode !== null || driver.signalCode !== null ? resolve() : driver.once("exit", resolve)));
    for (const pid of programs) {
      try {
        if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === binary) process.kill(pid, "SIGKILL");
      } catch {
        // Already gone.
      }
    }
    driver.stdout.destroy();
    driver.stderr.destroy();
  };
  return session;
}
