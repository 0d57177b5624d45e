// Stress run of the window's web process (not part of the tests): the window is launched many times;
// each launch opens the corpus's 352-page book, scrolls, zooms and switches to the pages mode and
// back. A launch counts as a crash by any of three signs:
//   - WebDriver's answer: "page crash or hang", or an "unknown error:" (how some crashes come back);
//   - the program's log line "web process of window … ended";
//   - a kernel line (segfault, trap) of a thread of one of the launch's processes: their thread ids
//     are gathered while the launch runs and matched to `dmesg` afterwards, within the launch's time
//     (thread ids come round again over a long run).
// Launches run in `--parallel` lanes, each with its own Xvfb and session bus; within a lane one
// launch after the other.
// Usage: e2e/stress_webproc.sh [build folder] [launches] [lanes]
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import { launch } from "./lib/app.mjs";
import { corpus } from "./lib/corpus.mjs";
import { ctrlKey, openThroughDialog, waitFor, waitForPage } from "./lib/documents.mjs";
import { descendantsOf } from "./lib/webdriver.mjs";

const { values: options } = parseArgs({
  options: {
    launches: { type: "string", default: "300" },
    parallel: { type: "string", default: "4" },
    // Kept apart per run: what each launch did, one JSON line each.
    out: { type: "string", default: "" },
  },
});
const LAUNCHES = Number(options.launches);
const LANES = Number(options.parallel);
const LAUNCH_LIMIT_MS = 180000;
const BOOK = path.join(corpus, "pdfs", "pdfjs", "freeculture.pdf");
if (!fs.existsSync(BOOK)) throw new Error(`the corpus's book is missing: ${BOOK}`);

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const uptime = () => Number(fs.readFileSync("/proc/uptime", "utf8").split(" ")[0]);

// ---- a lane's display and bus ----

// Xvfb picks a free display itself and writes its number to the pipe once it takes connections.
function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  return new Promise((resolve, reject) => {
    let text = "";
    xvfb.stdio[3].on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve({ process: xvfb, display: `:${text.trim()}` });
    });
    xvfb.once("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
}

function startBus() {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    let text = "";
    bus.stdout.on("data", (d) => {
      text += d;
      if (text.includes("\n")) resolve({ process: bus, address: text.trim() });
    });
    bus.once("exit", (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
}

// ---- the processes of a launch ----

// Gathers the ids of every thread of the driver's descendants (the program, its web and network
// processes) while the launch runs: the kernel names a crashing thread by its own id.
function watchThreads(driverPid) {
  const threads = new Set();
  const processes = new Set();
  let ticks = 0;
  const poll = () => {
    if (ticks++ % 10 === 0) for (const pid of descendantsOf(driverPid)) processes.add(pid);
    for (const pid of processes) {
      try {
        for (const tid of fs.readdirSync(`/proc/${pid}/task`)) threads.add(Number(tid));
      } catch {
        // Ended.
      }
    }
  };
  poll();
  const timer = setInterval(poll, 50);
  return { threads, processes, stop: () => clearInterval(timer) };
}

// ---- one launch ----

async function pagesDrawn(app, min) {
  return waitFor(
    app,
    `[...document.querySelectorAll(".tv-page img")].filter((i) => i.complete && i.naturalWidth > 0 && i.getBoundingClientRect().bottom > 0 && i.getBoundingClientRect().top < innerHeight).length >= ${min}`,
    60000,
    "pages drawn in view",
  );
}

// Drives one launch; answers how long the book took from the open button to its first page drawn.
async function drive(app) {
  const opening = Date.now();
  await openThroughDialog(app, [BOOK]);
  await waitForPage(app);
  const firstPage = Date.now() - opening;
  await pagesDrawn(app, 1);
  // Scrolling: small steps, then long jumps, each time waiting for the pages now in view.
  for (let i = 0; i < 8; i++) {
    await app.execute(`document.querySelector(".tv-viewport").scrollBy(0, 400)`);
    await sleep(120);
  }
  await pagesDrawn(app, 1);
  for (const at of [0.5, 0.9, 0.25]) {
    await app.execute(`const v = document.querySelector(".tv-viewport"); v.scrollTop = v.scrollHeight * ${at};`);
    await sleep(300);
    await pagesDrawn(app, 1);
  }
  // Zoom: two steps in, 200 %, back to the whole page.
  const zoomText = () => app.execute(`return document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent`);
  for (let i = 0; i < 2; i++) {
    const before = await zoomText();
    await ctrlKey(app, "=");
    await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent !== ${JSON.stringify(before)}`, 20000, "zoom in");
  }
  await (await app.findElement('[data-testid="zoom-box"] option[value="2"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="zoom-box"] option[value="current"]').textContent === "200%"`, 20000, "200 %");
  await pagesDrawn(app, 1);
  await (await app.findElement('[aria-label="Fit page"]')).click();
  await sleep(300);
  await pagesDrawn(app, 1);
  // The pages mode: every page a cell, pictures drawn as the grid scrolls, then back to the view.
  await (await app.findElement('[data-testid="mode-pages"]')).click();
  await waitFor(app, `document.querySelectorAll('[data-testid="organizer-cell"]').length === 352`, 60000, "352 cells");
  for (const at of [0, 0.3, 0.7, 1]) {
    await app.execute(`const g = document.querySelector(".tv-organizer-grid-wrap"); g.scrollTop = g.scrollHeight * ${at};`);
    await sleep(400);
  }
  await (await app.findElement('[data-testid="mode-view"]')).click();
  await waitFor(app, `!document.querySelector('[data-testid="organizer"]')`, 30000, "the view again");
  await pagesDrawn(app, 1);
  return firstPage;
}

const CRASH_ANSWER = /page crash or hang|^unknown error:/;

async function runLaunch(index, lane) {
  const started = uptime();
  const record = { index, lane: lane.display, started, signs: [], failure: null };
  let app = null;
  let watch = null;
  try {
    const onSession = (session) => {
      app = session;
      watch = watchThreads(session.driver.pid);
    };
    await launch({ env: { LANGUAGE: "en_US", DISPLAY: lane.display, DBUS_SESSION_BUS_ADDRESS: lane.bus }, onSession });
    let timer;
    const limit = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error("launch time limit")), LAUNCH_LIMIT_MS)));
    try {
      record.firstPage = await Promise.race([drive(app), limit]);
    } finally {
      clearTimeout(timer);
    }
  } catch (error) {
    const text = String(error && error.message ? error.message : error);
    record.failure = text.slice(0, 300);
    if (CRASH_ANSWER.test(text)) record.signs.push("webdriver");
  } finally {
    if (app) {
      if (/web process of window \S+ ended/.test(app.output())) record.signs.push("log");
      watch?.stop();
      record.threads = watch ? [...watch.threads] : [];
      record.processes = watch ? [...watch.processes] : [];
      await app.stop();
      fs.rmSync(app.home, { recursive: true, force: true });
    }
    record.ended = uptime();
    record.load = Number(fs.readFileSync("/proc/loadavg", "utf8").split(" ")[0]);
  }
  return record;
}

// ---- the kernel's lines ----

// "[ 1234.567890] WebCore: Worker[4321]: segfault at …" or "… traps: ThreadedComposi[4321] trap invalid opcode …".
function kernelCrashes() {
  let text = "";
  try {
    text = execFileSync("dmesg", [], { maxBuffer: 1 << 26 }).toString();
  } catch {
    text = execFileSync("journalctl", ["-k", "-o", "short-monotonic", "--no-pager"], { maxBuffer: 1 << 26 }).toString();
  }
  const lines = [];
  for (const line of text.split("\n")) {
    const m = /^\[\s*([\d.]+)\]\s+(?:traps: )?(.+?)\[(\d+)\]:? (segfault at|trap|general protection)/.exec(line);
    if (m) lines.push({ time: Number(m[1]), thread: m[2], tid: Number(m[3]), line: line.trim() });
  }
  return lines;
}

// ---- the run ----

const kernelBefore = new Set(kernelCrashes().map((k) => k.line));
const lanes = [];
for (let i = 0; i < LANES; i++) {
  const x = await startXvfb();
  const bus = await startBus();
  lanes.push({ display: x.display, bus: bus.address, processes: [x.process, bus.process] });
}
const out = options.out ? fs.openSync(options.out, "w") : null;
const records = [];
let next = 0;
const begun = Date.now();
await Promise.all(
  lanes.map(async (lane) => {
    for (;;) {
      const index = next++;
      if (index >= LAUNCHES) return;
      const record = await runLaunch(index, lane);
      records.push(record);
      if (out !== null) fs.writeSync(out, JSON.stringify(record) + "\n");
      const mark = record.signs.length ? `CRASH (${record.signs.join(", ")})` : record.failure ? `failed: ${record.failure}` : "ok";
      console.log(`launch ${index + 1}/${LAUNCHES} on ${lane.display}: ${mark}`);
    }
  }),
);
for (const lane of lanes) for (const p of lane.processes) p.kill();

// Kernel lines of this run, each given to the launch whose threads include the crashing one.
const unmatched = [];
for (const k of kernelCrashes().filter((k) => !kernelBefore.has(k.line))) {
  const owner = records.find((r) => r.threads.includes(k.tid) && k.time >= r.started - 1 && k.time <= r.ended + 1);
  if (owner) {
    if (!owner.signs.includes("kernel")) owner.signs.push("kernel");
    (owner.kernel ??= []).push(k.line);
  } else {
    unmatched.push(k.line);
  }
}

const crashed = records.filter((r) => r.signs.length > 0);
const bySign = (sign) => records.filter((r) => r.signs.includes(sign)).length;
// WebDriver gives the same answer for a page that stopped answering: with neither the log line nor a
// kernel line the web process did not end.
const answerOnly = crashed.filter((r) => r.signs.length === 1 && r.signs[0] === "webdriver").length;
const otherFailures = records.filter((r) => r.signs.length === 0 && r.failure);
const loads = records.map((r) => r.load).sort((a, b) => a - b);
const firstPages = records.filter((r) => r.firstPage).map((r) => r.firstPage).sort((a, b) => a - b);
console.log(`\n${records.length} launches in ${LANES} lanes, ${((Date.now() - begun) / 60000).toFixed(1)} min; load average (1 min) at the launches' ends: median ${loads[Math.floor(loads.length / 2)]}, highest ${loads.at(-1)}`);
if (firstPages.length) console.log(`open button to the first page drawn: median ${firstPages[Math.floor(firstPages.length / 2)]} ms over ${firstPages.length} launches`);
console.log(`crashed launches: ${crashed.length} (WebDriver's answer ${bySign("webdriver")}, the program's log ${bySign("log")}, the kernel log ${bySign("kernel")}; WebDriver's answer alone ${answerOnly})`);
for (const r of crashed) {
  console.log(`  launch ${r.index + 1}: ${r.signs.join(", ")}${r.failure ? `; ${r.failure}` : ""}`);
  for (const line of r.kernel ?? []) console.log(`    ${line}`);
}
console.log(`other failures: ${otherFailures.length}`);
for (const r of otherFailures) console.log(`  launch ${r.index + 1}: ${r.failure}`);
if (unmatched.length) {
  console.log(`kernel lines of no launch's threads: ${unmatched.length}`);
  for (const line of unmatched) console.log(`  ${line}`);
}
process.exitCode = crashed.length > 0 ? 1 : 0;
