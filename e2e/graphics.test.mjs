// The window's graphics under the virtual display, whose GL is Mesa's software rasterizer: the shell
// says so in its log and runs the web views without accelerated compositing, so the web process
// drawing a document does no GL (no compositor thread, no rasterizer threads, no GPU canvas worker).
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { launch, tempDir } from "./lib/app.mjs";
import { openThroughDialog, waitForPage } from "./lib/documents.mjs";
import { writeTextPdf } from "./lib/text_pdf.mjs";
import { descendantsOf } from "./lib/webdriver.mjs";

// A file of /proc, or null when its process ended meanwhile.
function read(file, list = false) {
  try {
    return list ? fs.readdirSync(file) : fs.readFileSync(file, "utf8");
  } catch {
    return null;
  }
}

// The names of the threads of the program's web processes.
function webProcessThreads(app) {
  const names = new Set();
  for (const pid of descendantsOf(app.driver.pid)) {
    if (!(read(`/proc/${pid}/cmdline`) ?? "").includes("WebKitWebProcess")) continue;
    for (const tid of read(`/proc/${pid}/task`, true) ?? []) {
      const name = read(`/proc/${pid}/task/${tid}/comm`);
      if (name) names.add(name.trim());
    }
  }
  return [...names];
}

describe("graphics", () => {
  test("under a software rasterizer the web views run without accelerated compositing", async () => {
    const home = tempDir("graphics");
    const file = writeTextPdf(path.join(home, "pages.pdf"), [["First page"], ["Second page"]]);
    const app = await launch({ home, env: { LANGUAGE: "en_US" } });
    try {
      assert.match(app.output(), /display GL renderer "[^"]*(llvmpipe|softpipe|swrast)[^"]*" is a software rasterizer: web views without accelerated compositing/i);
      await openThroughDialog(app, [file]);
      await waitForPage(app);
      const threads = webProcessThreads(app);
      assert.ok(threads.length > 0, "the web process's threads");
      const gl = threads.filter((name) => /Compositor|llvmpipe|SkiaGPU/i.test(name));
      assert.deepEqual(gl, [], `threads of the web process: ${threads.join(", ")}`);
    } finally {
      await app.stop();
    }
  });
});
