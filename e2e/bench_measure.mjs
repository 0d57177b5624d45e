// The time to the first snap marker on the corpus's densest drawing, in the real window: the page with
// the most line segments (asked of page_geometry for every page of every usable corpus file), opened
// through the open dialog; with the distance tool chosen, the pointer moves onto one of the page's
// longer lines and is nudged by a pixel until the marker names a snap point. Measured in the page, from
// the first pointer move to the marker's hit; the page's "[measure] page …" line gives the part spent
// reading the lines and indexing them (the document is its file unchanged, so the back end reads the
// page from the file; a "[measure] export of page …" line would show the page exported from the view).
// The lines must be as many as page_geometry finds in the whole file. Each round in a fresh window.
// Run: e2e/bench.sh [build folder]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { launch } from "./lib/app.mjs";
import { corpus, usableFiles } from "./lib/corpus.mjs";
import { dismissToasts, openThroughDialog, saveScreenshot, waitFor, waitForPage, waitForToast } from "./lib/documents.mjs";

const ROUNDS = 5;
const EN = { LANGUAGE: "en_US" };

// Segment counts of every page of a file (-1 where the page could not be read), and on request the
// page's segments themselves, from page_geometry called in the page as the measure tools call it.
const geometryScript = `const [file, pages, keep, done] = arguments;
  (async () => {
    const invoker = window.__tvTest.invoker;
    const bytes = await invoker.call("read_pdf_file", { path: file });
    const geometry = (pageIndex) => invoker.callRaw("page_geometry", bytes, { "x-page-geometry": encodeURIComponent(JSON.stringify({ pageIndex, password: null })) });
    if (keep !== null) {
      const started = performance.now();
      const raw = await geometry(keep);
      const ms = performance.now() - started;
      return { ms, segments: Array.from(new Float32Array(raw.buffer, raw.byteOffset, raw.byteLength / 4)) };
    }
    const counts = [];
    for (let page = 0; page < pages; page++) counts.push(await geometry(page).then((raw) => (raw ? raw.byteLength / 16 : 0), () => -1));
    return { counts };
  })().then(done, (e) => done({ error: String(e) }));`;

async function densestPage() {
  const app = await launch({ env: EN });
  try {
    await waitFor(app, `window.__tvTest && window.__tvTest.invoker`, 10000, "the test hook");
    let best = null;
    for (const { file, pages } of usableFiles()) {
      const answer = await app.executeAsync(geometryScript, file, pages, null);
      if (answer.error) {
        console.log(`  ${path.relative(corpus, file)}: ${answer.error}`);
        continue;
      }
      answer.counts.forEach((count, pageIndex) => {
        if (!best || count > best.count) best = { file, pageIndex, count };
      });
    }
    const { segments, ms } = await app.executeAsync(geometryScript, best.file, 0, best.pageIndex);
    return { ...best, segments, geometryMs: ms };
  } finally {
    await app.stop();
  }
}

// The page's crop box size in points (the viewer draws the page at it) and its rotation.
function pageBox(file, pageIndex) {
  const info = execFileSync("pdfinfo", ["-f", String(pageIndex + 1), "-l", String(pageIndex + 1), "-box", file]).toString();
  const crop = /CropBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)/.exec(info).slice(1).map(Number);
  const rotation = Number(/rot:\s+(\d+)/.exec(info)?.[1] ?? 0);
  return { width: Math.abs(crop[2] - crop[0]), height: Math.abs(crop[3] - crop[1]), rotation };
}

// The longest segments first: a line the pointer can be put on without landing on its neighbours.
function longest(segments) {
  const list = [];
  for (let i = 0; i + 3 < segments.length; i += 4) {
    const [x1, y1, x2, y2] = segments.slice(i, i + 4);
    list.push({ x: (x1 + x2) / 2, y: (y1 + y2) / 2, length: Math.hypot(x2 - x1, y2 - y1) });
  }
  return list.sort((a, b) => b.length - a.length).slice(0, 500);
}

async function goToPage(app, id, pageIndex) {
  if (pageIndex === 0) return;
  const box = await app.findElement('[data-testid="page-box"]');
  await box.click();
  await box.sendKeys(`\uE003\uE003\uE003\uE003${pageIndex + 1}\uE007`);
  await waitFor(app, `document.querySelector('[data-testid="page-box"]').value === "${pageIndex + 1}"`, 10000, `page ${pageIndex + 1}`);
  await waitForPage(app, id, pageIndex);
}

// The palette's buttons are pressed from the page: the pointer stays on the top strip, so the page's
// lines are not asked for before the pointer comes onto the page. Then the page's scale is set in the
// dialog that choosing the tool opens.
async function chooseDistanceTool(app) {
  await (await app.findElement('[data-testid="mode-annotate"]')).click();
  await waitFor(app, `document.querySelector('[data-testid="annotation-bar"]')`, 10000, "the annotation bar");
  for (const button of ["group-measure-menu", "menu-tool-measureDistance"]) {
    await waitFor(app, `document.querySelector('[data-testid="${button}"]')`, 10000, button);
    await app.execute(`document.querySelector('[data-testid="${button}"]').click()`);
  }
  await waitFor(
    app,
    `(() => { const b = document.querySelector('[data-testid="group-measure-main"]'); return b && b.dataset.tool === "measureDistance" && b.getAttribute("aria-pressed") === "true"; })()`,
    10000,
    "the distance tool",
  );
  // The page has no scale yet, so the measure bar asks for one over the page: the drawing at 1:1. The
  // keys go to the dialog's field; the pointer stays where it is.
  const ratio = '[data-testid="scale-dialog"] input[type="text"]';
  await waitFor(app, `document.querySelector('${ratio}')`, 10000, "the scale dialog");
  await app.execute(`document.querySelector('${ratio}').select()`);
  await (await app.findElement(ratio)).sendKeys("1\uE007");
  await waitForToast(app, /^Scale set to 1:1 /);
  await waitFor(app, `!document.querySelector('[data-testid="scale-dialog"]')`, 10000, "the scale dialog closed");
  await dismissToasts(app);
}

// The page's box in viewport pixels once it has stopped moving, with the visible part of the view.
function steadyPage(app, id, pageIndex) {
  return waitFor(
    app,
    `(() => { const p = document.querySelector('.tv-page[data-tv-document-id="${id}"][data-page-index="${pageIndex}"]');
      const v = p && p.closest(".tv-viewport"); if (!v) return null;
      const r = p.getBoundingClientRect(); const s = v.getBoundingClientRect();
      const key = [r.left, r.top, r.width].join(","); const same = window.__tvBenchKey === key; window.__tvBenchKey = key;
      window.__tvBenchSteady = same ? (window.__tvBenchSteady || 0) + 1 : 0;
      return window.__tvBenchSteady >= 5 ? { x: r.left, y: r.top, w: r.width, view: { left: s.left, top: s.top, right: s.right, bottom: s.bottom } } : null; })()`,
    20000,
    "the page settled",
  );
}

// From the first pointer move to the first marker that names a snap point; the loading label's
// first appearance and the page's console lines on the way.
const armScript = `window.__tvBench = { move: null, loading: null, hit: null, lines: [] };
  const bench = window.__tvBench;
  const info = console.info.bind(console);
  console.info = (...args) => { bench.lines.push(args.map(String).join(" ")); info(...args); };
  addEventListener("pointermove", (e) => { if (bench.move === null && e.target.closest?.(".tv-page")) bench.move = performance.now(); }, { capture: true });
  new MutationObserver(() => {
    if (bench.move === null || bench.hit !== null) return;
    const marker = document.querySelector('[data-testid="snap-marker"]');
    if (!marker) return;
    if (marker.dataset.loading === "true") bench.loading ??= performance.now();
    else if (marker.dataset.kind) bench.hit = { at: performance.now(), kind: marker.dataset.kind, text: marker.textContent };
  }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });`;

const moveTo = ([x, y]) => ({ type: "pointerMove", duration: 0, origin: "viewport", x, y });

async function round(target, index) {
  const app = await launch({ env: EN });
  try {
    await openThroughDialog(app, [target.file]);
    const id = await waitForPage(app);
    await goToPage(app, id, target.pageIndex);
    await chooseDistanceTool(app);
    const box = await steadyPage(app, id, target.pageIndex);
    const scale = box.w / target.size.width;
    const toView = (p) => [Math.round(box.x + p.x * scale), Math.round(box.y + p.y * scale)];
    const inView = ([x, y]) => x > box.view.left + 40 && x < box.view.right - 40 && y > box.view.top + 40 && y < box.view.bottom - 40;
    const line = target.lines.find((l) => inView(toView(l)));
    if (!line) throw new Error("no long line of the page is in view");
    const at = toView(line);
    await app.execute(armScript);
    const started = Date.now();
    for (let step = 0; ; step++) {
      await app.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [moveTo([at[0] + (step % 2), at[1]])] }]);
      const hit = await app.execute(`return window.__tvBench.hit`);
      if (hit) break;
      if (Date.now() - started > 60000) throw new Error("no snap marker within a minute");
    }
    await app.releaseActions();
    const bench = await app.execute(`return window.__tvBench`);
    if (index === 0) await saveScreenshot(app, "bench-measure-snap.png");
    const logged = bench.lines.find((l) => l.startsWith("[measure] page ")) ?? "";
    const exported = bench.lines.find((l) => l.startsWith("[measure] export of page ")) ?? "";
    const loaded = Number(/ in (\d+) ms$/.exec(logged)?.[1]);
    if (!(loaded <= bench.hit.at - bench.move + 1)) throw new Error(`the lines were asked for before the pointer came onto the page: ${logged}`);
    // The page's lines as measuring read them must be those of the page in the whole file.
    const segments = Number(/: (\d+) segments in/.exec(logged)?.[1]);
    if (segments !== target.count) throw new Error(`measuring read ${segments} segments, the file's page has ${target.count}`);
    return { ms: bench.hit.at - bench.move, loadingShown: bench.loading === null ? null : bench.loading - bench.move, kind: bench.hit.kind, logged, exported, zoom: scale };
  } finally {
    await app.stop();
  }
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

const scanStarted = Date.now();
const dense = await densestPage();
const target = { ...dense, size: pageBox(dense.file, dense.pageIndex), lines: longest(dense.segments) };
console.log(
  `densest drawing: ${path.relative(corpus, target.file)} page ${target.pageIndex + 1}, ${target.count.toLocaleString("en")} segments ` +
    `(${target.size.width} × ${target.size.height} pt, rotation ${target.size.rotation}; found in ${Math.round((Date.now() - scanStarted) / 1000)} s; ` +
    `page_geometry of its bytes alone ${Math.round(target.geometryMs)} ms)`,
);
if (target.size.rotation % 180 !== 0) throw new Error("the densest page is turned a quarter: its lines do not map onto the view here");
const runs = [];
for (let i = 0; i < ROUNDS; i++) {
  const run = await round(target, i);
  runs.push(run);
  console.log(`  round ${i + 1}: ${Math.round(run.ms)} ms to the ${run.kind} marker (loading label after ${run.loadingShown === null ? "-" : Math.round(run.loadingShown)} ms; ${run.exported || "read from the file"}; ${run.logged}; zoom ${run.zoom.toFixed(2)})`);
}
console.log(`time to the first snap marker: median ${Math.round(median(runs.map((r) => r.ms)))} ms of ${ROUNDS} rounds`);
