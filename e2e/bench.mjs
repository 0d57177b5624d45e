// IPC throughput for 50 MB bodies, in the real window. Run: e2e/bench.sh [build folder]
//   up:   save_pdf with the bytes and no option header (refused once the whole body has arrived);
//         without save_pdf, the harness's harness_sink (same shape: reads the body, then refuses).
//   down: read_pdf_file of a 50 MB file; without it, the harness's harness_bytes {size}; read whole,
//         then piece by piece into one buffer of the announced length (as the page's adapter reads).
import fs from "node:fs";
import path from "node:path";
import { ipc, isNotFound, launch } from "./lib/app.mjs";
import { pagePdfScript } from "./lib/page_pdf.mjs";

const SIZE = 50 * 1024 * 1024;
const ROUNDS = 8;
const app = await launch();
try {
  await app.execute(pagePdfScript);
  const hasSave = !isNotFound(await ipc(app, "save_pdf", ""), "save_pdf");
  const hasRead = !isNotFound(await ipc(app, "read_pdf_file", "{}"), "read_pdf_file");
  const file = path.join(app.home, "bench.pdf");
  const up = hasSave ? "save_pdf" : "harness_sink";
  const down = hasRead ? "read_pdf_file" : "harness_bytes";
  if (hasRead) fs.writeFileSync(file, Buffer.alloc(SIZE, 7));
  const result = await app.executeAsync(`const [SIZE, ROUNDS, up, down, file, done] = arguments;
    (async () => {
      const bytes = window.__makePdf(SIZE);
      const key = window.__tvInvokeKey;
      const call = (cmd, init) => fetch("/ipc/" + cmd, { method: "POST", ...init,
        headers: { "x-invoke-key": key, ...(init.headers || {}) } });
      const times = { up: [], down: [], pieces: [] };
      for (let i = 0; i < ROUNDS; i++) {
        let t = performance.now();
        const r = await call(up, { body: bytes.buffer, headers: { "Content-Type": "application/octet-stream" } });
        await r.text();
        times.up.push(performance.now() - t);
      }
      for (let i = 0; i < ROUNDS; i++) {
        const args = down === "read_pdf_file" ? { path: file } : { size: SIZE };
        let t = performance.now();
        const r = await call(down, { body: JSON.stringify(args), headers: { "Content-Type": "application/json" } });
        const b = await r.arrayBuffer();
        times.down.push(performance.now() - t);
        if (b.byteLength !== SIZE && down !== "read_pdf_file") throw new Error("short answer " + b.byteLength);
      }
      // The same download read as the page's adapter reads binary answers: piece by piece into one
      // buffer of the announced length.
      for (let i = 0; i < ROUNDS; i++) {
        const args = down === "read_pdf_file" ? { path: file } : { size: SIZE };
        let t = performance.now();
        const r = await call(down, { body: JSON.stringify(args), headers: { "Content-Type": "application/json" } });
        const out = new Uint8Array(Number(r.headers.get("Content-Length")));
        const reader = r.body.getReader();
        for (let used = 0; ; ) {
          const { done, value } = await reader.read();
          if (done) break;
          out.set(value, used);
          used += value.byteLength;
        }
        times.pieces.push(performance.now() - t);
      }
      return times;
    })().then(done, (e) => done({ error: String(e) }));`, SIZE, ROUNDS, up, down, file);
  if (result.error) throw new Error(result.error);
  const report = (name, cmd, ms) => {
    const sorted = [...ms].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`${name.padEnd(4)} ${cmd.padEnd(24)} median ${median.toFixed(0)} ms  ${(SIZE / 1e6 / (median / 1000)).toFixed(0)} MB/s  (best ${(SIZE / 1e6 / (sorted[0] / 1000)).toFixed(0)} MB/s, ${ROUNDS} rounds of ${SIZE / 1048576} MiB)`);
  };
  report("up", up, result.up);
  report("down", down, result.down);
  report("down", `${down} in pieces`, result.pieces);
} finally {
  await app.stop();
}
