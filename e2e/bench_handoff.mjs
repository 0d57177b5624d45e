// A document handed to another window, against plain IPC of the same size, in the real windows. Run:
// e2e/bench.sh [build folder]
//   handoff: open_doc_window with an 80 MB body (place "cursor", the real pointer over the other window)
//            until the other window's page holds the bytes from take_handoff (it drains on "tv-handoff");
//   ipc:     an upload of 80 MB to harness_sink plus a download of 80 MB from harness_bytes.
// The hand-off carries the body up and down once each, so it should cost about what the two plain calls
// cost together.
import { launch } from "./lib/app.mjs";
import { pagePdfScript } from "./lib/page_pdf.mjs";
import { handoffAnswer, movePointer, startHandoff, switchToNewWindow } from "./lib/windows.mjs";

const SIZE = 80 * 1024 * 1024;
const ROUNDS = 6;
const app = await launch();
try {
  // The other window, opened beside "main" by a small hand-off (its page takes and confirms it).
  await startHandoff(app, { place: "side", id: "setup" });
  const other = await switchToNewWindow(app, [app.mainHandle]);
  await app.setWindowRect({ x: 880, y: 480, width: 1024, height: 700 });
  // The other window's page drains each hand-off itself; the bench notes when each answer of
  // take_handoff is in the page.
  await app.execute(`window.__held = [];
    const fetch0 = window.fetch;
    window.fetch = async (url, init) => {
      const answer = await fetch0(url, init);
      if (!String(url).endsWith("/ipc/take_handoff")) return answer;
      const buffer = await answer.clone().arrayBuffer();
      const at = performance.timeOrigin + performance.now();
      if (buffer.byteLength >= 4) {
        const n = new DataView(buffer).getUint32(0, true);
        const meta = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, n)));
        window.__held.push({ id: meta.handoffId, at, size: buffer.byteLength - 4 - n });
      }
      return answer;
    };`);
  await app.switchToWindow(app.mainHandle);
  await handoffAnswer(app);
  await app.setWindowRect({ x: 0, y: 0, width: 1024, height: 700 });
  movePointer(1500, 1000);

  await app.execute(pagePdfScript);
  const result = await app.executeAsync(`const [SIZE, ROUNDS, done] = arguments;
    (async () => {
      const bytes = window.__makePdf(SIZE);
      const key = window.__tvInvokeKey;
      const call = (cmd, init) => fetch("/ipc/" + cmd, { method: "POST", ...init, headers: { "x-invoke-key": key, ...init.headers } });
      const out = { started: {}, up: [], down: [], size: bytes.byteLength };
      for (let i = 0; i < ROUNDS; i++) {
        const id = "bench-" + i;
        const header = encodeURIComponent(JSON.stringify({ meta: { name: "big.pdf" }, place: "cursor", id }));
        out.started[id] = performance.timeOrigin + performance.now();
        const r = await call("open_doc_window", { body: bytes, headers: { "Content-Type": "application/octet-stream", "x-window-meta": header } });
        const answer = await r.json();
        if (!answer.merged) throw new Error("not handed to the other window: " + JSON.stringify(answer));
        let t = performance.now();
        await (await call("harness_sink", { body: bytes, headers: { "Content-Type": "application/octet-stream" } })).text();
        out.up.push(performance.now() - t);
        t = performance.now();
        const b = await (await call("harness_bytes", { body: JSON.stringify({ size: SIZE }), headers: { "Content-Type": "application/json" } })).arrayBuffer();
        out.down.push(performance.now() - t);
        if (b.byteLength !== SIZE) throw new Error("short answer " + b.byteLength);
      }
      return out;
    })().then(done, (e) => done({ error: String(e) }));`, SIZE, ROUNDS);
  if (result.error) throw new Error(result.error);
  await app.switchToWindow(other.handle);
  const held = await app.execute("return window.__held");
  const handoff = held.filter((h) => h.id.startsWith("bench-")).map((h) => {
    if (h.size !== result.size) throw new Error(`the other window held ${h.size} bytes`);
    return h.at - result.started[h.id];
  });
  if (handoff.length !== ROUNDS) throw new Error(`the other window took ${handoff.length} of ${ROUNDS} hand-offs`);
  const median = (ms) => [...ms].sort((a, b) => a - b)[Math.floor(ms.length / 2)];
  const plain = result.up.map((u, i) => u + result.down[i]);
  const mib = SIZE / 1048576;
  console.log(`handoff open_doc_window -> take_handoff   median ${median(handoff).toFixed(0)} ms  (${ROUNDS} rounds of ${mib} MiB)`);
  console.log(`ipc     harness_sink + harness_bytes     median ${median(plain).toFixed(0)} ms  (up ${median(result.up).toFixed(0)}, down ${median(result.down).toFixed(0)})`);
  console.log(`ratio   ${(median(handoff) / median(plain)).toFixed(2)} (target at most 1.20)`);
} finally {
  await app.stop();
}
