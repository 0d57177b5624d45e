// The image clipboard in the real program under Xvfb: the GTK clipboard against xclip, another
// program on the same display.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { after, before, describe, test } from "node:test";
import { launch, sendBytes } from "./lib/app.mjs";
import { decodePng, rgbaPng, solidPng } from "./lib/png.mjs";

// xclip keeps serving the selection in the background until another program takes it over.
const owners = [];
function xclipIn(type, data) {
  const args = ["-selection", "clipboard", "-i"];
  if (type) args.push("-t", type);
  const child = spawn("xclip", args, { stdio: ["pipe", "ignore", "ignore"] });
  owners.push(child);
  child.stdin.end(data);
  return new Promise((resolve) => child.stdin.on("close", resolve));
}
function xclipOut(type) {
  const args = ["-selection", "clipboard", "-o"];
  if (type) args.push("-t", type);
  return execFileSync("xclip", args, { timeout: 10000 });
}
// Waits until the clipboard offers `type` (xclip serves it once it has read its input).
async function offered(type) {
  for (let i = 0; i < 100; i++) {
    try {
      if (xclipOut("TARGETS").toString().split("\n").includes(type)) return;
    } catch {
      // nobody owns the clipboard yet
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`the clipboard never offered ${type}`);
}

describe("image clipboard", () => {
  let app;
  const send = (command, bytes, json = null) => sendBytes(app, command, bytes, { json });

  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.stop();
    for (const child of owners) if (child.exitCode === null) child.kill();
  });

  test("a picture set by the program is what other programs paste, and reads back", async () => {
    const png = solidPng(6, 4, [255, 0, 0, 128]);
    const set = await send("clipboard_set_image", png);
    assert.equal(set.status, 200, JSON.stringify(set));
    assert.equal(set.json, null);
    assert.ok(xclipOut("TARGETS").toString().split("\n").includes("image/png"));
    assert.deepEqual(xclipOut("image/png"), png, "other programs get the bytes as sent");

    const read = await send("clipboard_image", null, "{}");
    assert.equal(read.status, 200);
    const image = decodePng(Buffer.from(read.base64, "base64"));
    assert.equal(image.width, 6);
    assert.equal(image.height, 4);
    assert.deepEqual([...image.pixels.subarray(0, 4)], [255, 0, 0, 128], "its transparency as it was");
  });

  test("a picture another program put there is read, a transparent background kept", async () => {
    // A logo: blue on the left, its right half transparent.
    await xclipIn("image/png", rgbaPng(4, 5, (x) => (x < 2 ? [0, 0, 255, 255] : [255, 255, 255, 0])));
    await offered("image/png");
    const read = await send("clipboard_image", null, "{}");
    const image = decodePng(Buffer.from(read.base64, "base64"));
    assert.equal(image.width, 4);
    assert.equal(image.height, 5);
    const pixel = (x, y) => [...image.pixels.subarray((y * 4 + x) * 4, (y * 4 + x) * 4 + 4)];
    assert.deepEqual(pixel(0, 0), [0, 0, 255, 255]);
    assert.equal(pixel(3, 4)[3], 0, "transparent, not a white box");
    assert.equal(pixel(2, 2)[3], 0);
  });

  test("text only gives zero bytes; garbage and JSON bodies fail and leave the clipboard alone", async () => {
    await xclipIn(null, "just text");
    await offered("UTF8_STRING");
    const read = await send("clipboard_image", null, "{}");
    assert.equal(read.status, 200);
    assert.equal(read.base64, "");

    const garbage = await send("clipboard_set_image", Buffer.from("definitely not a png"));
    assert.ok(garbage.status >= 400);
    assert.match(garbage.json.message, /^画像を読めませんでした: /);
    assert.equal(xclipOut().toString(), "just text", "the clipboard is as it was");

    const json = await send("clipboard_set_image", null, "{}");
    assert.ok(json.status >= 400);
    assert.equal(json.json.message, "画像はバイナリで送ってください");
    assert.equal(json.json.messageKey, "native.error.general");
  });
});
