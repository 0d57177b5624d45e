// The main road's timings in the real window, on a large file merged from the corpus:
//   open:  from choosing the file to its first page on screen (the back end's drawing of page 1), and to
//          the viewer's own drawing of it, split into reading (file_snapshot and read_pdf_file), handing
//          the bytes to the engine until it has loaded them, and the first render; beside
//          `pdftoppm -f 1 -l 1 -r 96` of the same file;
//   memory: the resident size of the window's web process with the file open, and its highest value over
//          five rounds of opening and closing the file 3 s apart (sampled every 50 ms);
//   save:  from Ctrl+S to the saved toast, split into the wait before the engine's export, the export
//          and the save_pdf call; beside save_pdf called directly with the very bytes Ctrl+S sent
//          (taken from its request), over a copy of the file as opened, as Ctrl+S saves over it.
// Run: e2e/bench.sh [build folder]   (after the IPC benchmark)
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launch } from "./lib/app.mjs";
import { descendantsOf } from "./lib/webdriver.mjs";
import { usableFiles } from "./lib/corpus.mjs";
import { answerDialogs, dismissToasts, documents, waitFor } from "./lib/documents.mjs";

const TARGET_BYTES = 80e6;
const TARGET_PAGES = 1700;

// The usable corpus merged, streams uncompressed, as often as it takes to pass the target size and
// page count (kept between runs; qpdf shares the objects of a repeated file, so passes add pages
// more than bytes).
function mergedFile() {
  const dir = path.join(os.tmpdir(), "tavlendo-bench");
  fs.mkdirSync(dir, { recursive: true });
  const files = usableFiles().map((f) => f.file);
  for (let passes = 1; ; passes++) {
    const out = path.join(dir, `merged-${passes}.pdf`);
    if (!fs.existsSync(out)) {
      const args = ["--empty", "--stream-data=uncompress", "--pages"];
      for (let p = 0; p < passes; p++) for (const f of files) args.push(f, "1-z");
      args.push("--", out);
      const run = spawnSync("qpdf", args, { maxBuffer: 1 << 26 });
      if (run.status !== 0 && run.status !== 3) throw new Error(`qpdf merge failed: ${run.stderr}`);
    }
    const pages = Number(execFileSync("qpdf", ["--show-npages", out]).toString());
    if (fs.statSync(out).size >= TARGET_BYTES && pages >= TARGET_PAGES) return out;
  }
}

// Ctrl+S to the saved toast, with the marks of the export and of the save_pdf call on the way; the
// request's body is kept in the page for the direct call.
async function ctrlS(app) {
  await dismissToasts(app);
  const save = await app.executeAsync(`const done = arguments[0];
      const send = window.fetch;
      window.fetch = (input, init) => {
        if (String(input).endsWith("/ipc/save_pdf")) window.__tvBenchBody = init.body;
        return send(input, init);
      };
      performance.clearMarks();
      const t0 = performance.now();
      dispatchEvent(new KeyboardEvent("keydown", { key: "s", code: "KeyS", ctrlKey: true, bubbles: true }));
      const tick = () => {
        const toast = [...document.querySelectorAll(".tv-toast-text")].find((t) => t.textContent.startsWith("Saved"));
        const mark = (n) => (performance.getEntriesByName(n)[0]?.startTime ?? NaN) - t0;
        if (toast) done({ total: performance.now() - t0, exportStart: mark("tv-export-start"), exportEnd: mark("tv-export-end"), written: mark("tv-save-written") });
        else if (document.querySelector(".tv-toast-error")) done("failed: " + document.querySelector(".tv-toast-error").textContent);
        else requestAnimationFrame(tick);
      };
      tick();`);
  if (typeof save !== "object") throw new Error(String(save));
  return save;
}

// The resident size (MB) of the app's web process: the largest WebKitWebProcess below the driver.
function webProcessRss(app) {
  let best = 0;
  for (const pid of descendantsOf(app.driver.pid)) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces")) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
      if (rss) best = Math.max(best, Number(rss[1]) / 1024);
    } catch {
      // the process ended meanwhile
    }
  }
  return best;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (v) => `${Math.round(v)} ms`;

const source = mergedFile();
const pages = execFileSync("qpdf", ["--show-npages", source]).toString().trim();
const size = fs.statSync(source).size;
console.log(`input: ${source}, ${(size / 1e6).toFixed(1)} MB, ${pages} pages`);

const ROUNDS = 3;
const rounds = [];
const saves = [];
const direct = [];
const pdftoppm = [];
let exportedSize = 0;
const idleSaves = [];
const openRss = [];
const closedRss = [];
let cyclePeak = NaN;
for (let round = 0; round < ROUNDS; round++) {
  const app = await launch({ env: { LANGUAGE: "en_US" } });
  try {
    const file = path.join(app.home, "big.pdf");
    fs.copyFileSync(source, file);
    await documents(app);
    answerDialogs(app, [[file]]);
    const open = await app.executeAsync(`const done = arguments[0];
      performance.clearMarks();
      const t0 = performance.now();
      document.querySelector('[data-testid="open-button"]').click();
      const drawn = () => {
        const page = [...document.querySelectorAll('.tv-page[data-page-index="0"]')].find((p) => p.offsetParent !== null);
        const img = page && page.querySelector("img");
        return img && img.complete && img.naturalWidth > 0;
      };
      let early = NaN;
      const tick = () => {
        if (Number.isNaN(early) && document.querySelector('[data-testid="early-page"][data-drawn="true"]')) early = performance.now();
        if (drawn()) {
          const mark = (n) => performance.getEntriesByName(n)[0]?.startTime ?? NaN;
          done({ t0, readStart: mark("tv-open-read-start"), readEnd: mark("tv-open-read-end"), loaded: mark("tv-open-loaded"), early, drawn: performance.now() });
        } else requestAnimationFrame(tick);
      };
      tick();`);
    rounds.push({
      early: Math.min(open.early, open.drawn) - open.t0,
      total: open.drawn - open.t0,
      read: open.readEnd - open.readStart,
      engine: open.loaded - open.readEnd,
      render: open.drawn - open.loaded,
    });
    await waitFor(app, `window.__tvDocuments().docs[0] && window.__tvDocuments().docs[0].pageCount > 0`, 60000);
    await sleep(3000);
    openRss.push(webProcessRss(app));

    const save = await ctrlS(app);
    saves.push(save);

    // save_pdf of the bytes Ctrl+S sent, called directly from the page, over another copy of the file
    // as it was opened (so a version of it is kept, as Ctrl+S keeps one).
    const target = path.join(app.home, "direct.pdf");
    fs.copyFileSync(source, target);
    const plain = await app.executeAsync(`const [target, done] = arguments;
      (async () => {
        const bytes = window.__tvBenchBody;
        const t0 = performance.now();
        await window.__tvTest.invoker.callRaw("save_pdf", bytes, { "x-save-options": encodeURIComponent(JSON.stringify({ targetPath: target, force: true, reason: "before_save" })) });
        return { ms: performance.now() - t0, size: bytes.byteLength };
      })().then(done, (e) => done("failed: " + (e && e.message || e)));`, target);
    if (typeof plain !== "object") throw new Error(String(plain));
    direct.push(plain.ms);
    exportedSize = plain.size;

    // Ctrl+S once more, now that the engine has long finished the work that follows opening (reading
    // the annotations of every page), which the first export waits behind.
    idleSaves.push(await ctrlS(app));

    // Five rounds of closing and opening the file again, 3 s apart, in the first window only.
    if (round === 0) {
      let peak = webProcessRss(app);
      const sampler = setInterval(() => (peak = Math.max(peak, webProcessRss(app))), 50);
      try {
        for (let cycle = 0; cycle < 5; cycle++) {
          await app.execute(`document.querySelector('[data-testid="tab-close"]').click()`);
          await waitFor(app, `window.__tvDocuments().docs.length === 0 || document.querySelector(".tv-dialog")`, 30000);
          // The save above left the document clean; a question would mean otherwise.
          if ((await documents(app)).docs.length !== 0) throw new Error("closing asked a question");
          await sleep(3000);
          closedRss.push(webProcessRss(app));
          answerDialogs(app, [[file]]);
          await app.execute(`document.querySelector('[data-testid="open-button"]').click()`);
          await waitFor(app, `window.__tvDocuments().docs[0] && window.__tvDocuments().docs[0].pageCount > 0`, 60000);
          await sleep(3000);
        }
      } finally {
        clearInterval(sampler);
      }
      cyclePeak = peak;
    }
  } finally {
    await app.stop();
  }
  const out = path.join(os.tmpdir(), "tavlendo-bench", "first-page");
  const t0 = performance.now();
  execFileSync("pdftoppm", ["-f", "1", "-l", "1", "-r", "96", "-png", source, out]);
  pdftoppm.push(performance.now() - t0);
}

const pick = (key) => median(rounds.map((r) => r[key]));
const mb = (v) => `${Math.round(v)} MB`;
console.log(`open to first page on screen median ${ms(pick("early"))}  (ratio to pdftoppm ${(pick("early") / median(pdftoppm)).toFixed(1)}x)`);
console.log(`open to the viewer's page 1 median ${ms(pick("total"))}  (read ${ms(pick("read"))}, engine ${ms(pick("engine"))}, first render ${ms(pick("render"))}; ${(size / 1e6 / (pick("read") / 1000)).toFixed(0)} MB/s read)`);
console.log(`pdftoppm first page 96 dpi median ${ms(median(pdftoppm))}  (ratio ${(pick("total") / median(pdftoppm)).toFixed(1)}x)`);
console.log(`web process, file open     median ${mb(median(openRss))}  (${openRss.map(mb).join(", ")})`);
console.log(`5 close-and-open rounds    peak ${mb(cyclePeak)}; after each close ${closedRss.map(mb).join(", ")}`);
const pickSave = (f, list = saves) => median(list.map(f));
for (const [label, list] of [["Ctrl+S to the saved toast ", saves], ["again, the engine idle    ", idleSaves]]) {
  console.log(
    `${label} median ${ms(pickSave((s) => s.total, list))}  (until the export starts ${ms(pickSave((s) => s.exportStart, list))}, ` +
      `engine's export ${ms(pickSave((s) => s.exportEnd - s.exportStart, list))}, save_pdf call ${ms(pickSave((s) => s.written - s.exportEnd, list))}, ` +
      `to the toast ${ms(pickSave((s) => s.total - s.written, list))}; ${(pickSave((s) => s.total, list) / median(direct)).toFixed(2)}x the direct call)`,
  );
}
console.log(`save_pdf of the same bytes median ${ms(median(direct))}  (the export: ${(exportedSize / 1e6).toFixed(1)} MB)`);
console.log(`(${ROUNDS} rounds each)`);
