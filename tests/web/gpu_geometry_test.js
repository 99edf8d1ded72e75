'use strict';
// The lists' geometry stays on the GPU: once the page draws, a frame uploads only what is drawn in
// immediate mode (the glare quad, a few hundred bytes), not the spheres' and stars' vertices,
// which the display lists hold in buffer objects. Counts the bytes that bufferData and
// bufferSubData receive over 10 frames of the page in headless Chromium; a frame is a clear,
// which the scene does once at the start of each.
//   node gpu_geometry_test.js WEB_PACKAGE_DIR
const assert = require('assert/strict');
const { serve, launch } = require('./harness');

const [webPackage] = process.argv.slice(2);
const Frames = 10;
// Per frame: 640 bytes with the lists in buffer objects, 2.33 MB when they are drawn from client
// memory, which WebGL copies into a temporary buffer on every draw.
const MostBytesPerFrame = 4096;

// Before the page's own script: adds up the bytes each upload carries, and counts the clears.
function countUploads() {
  window.uploads = { bytes: 0, frames: 0 };
  const proto = WebGLRenderingContext.prototype;
  const clear = proto.clear;
  proto.clear = function (...args) {
    ++window.uploads.frames;
    return clear.apply(this, args);
  };
  for (const [call, dataArgument] of [['bufferData', 1], ['bufferSubData', 2]]) {
    const original = proto[call];
    proto[call] = function (...args) {
      const data = args[dataArgument];
      window.uploads.bytes += typeof data === 'number' ? 0 : data.byteLength;
      return original.apply(this, args);
    };
  }
}

async function main() {
  const server = await serve(webPackage);
  const browser = await launch(1024, 576);
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(countUploads);
    await page.goto(server.url);
    const framesReached = frames => page.waitForFunction(n => window.uploads.frames >= n,
      { timeout: 60000, polling: 'raf' }, frames);
    await framesReached(3);
    const read = () => page.evaluate(() => [window.uploads.frames, window.uploads.bytes]);
    const [firstFrame, bytesBefore] = await read();
    await framesReached(firstFrame + Frames);
    const [lastFrame, bytesAfter] = await read();
    const perFrame = (bytesAfter - bytesBefore) / (lastFrame - firstFrame);
    console.log(`${perFrame.toFixed(0)} bytes uploaded a frame over ${lastFrame - firstFrame} frames`);
    assert.ok(perFrame <= MostBytesPerFrame,
      `a frame uploads ${perFrame.toFixed(0)} bytes: the lists' geometry is not in buffer objects`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().then(() => process.exit(0), error => {
  console.error(error.stack || error);
  process.exit(1);
});
