'use strict';
// The web build against the native Linux build, in one run, on the same screen size:
//   node web_bench.js WEB_PACKAGE_DIR EARTH_DEMO_BENCH DATA_DIR [RUNS]
// Runs alternate: the Linux program's probe build (earth-demo-bench: exec to the first frame the
// X server has, then frames per second in 5 one-second samples after a warm-up second) under its
// own Xvfb, and the page in headless Chromium (WebGL on SwiftShader) served on 127.0.0.1:
// navigation start to the end of the first animation frame that drew, and the frames that drew
// in each of 5 seconds after a warm-up second. Prints medians with the range, and the download's
// size, each file gzip'd at level 9 as a server would send it.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const harness = require('../../tests/web/harness');
const { startXServer } = require('../../tests/web/linux_demo');

const [webPackage, benchProgram, dataDir, runsText] = process.argv.slice(2);
const Runs = Number(runsText || 5);
const Width = 1280, Height = 720;
const Samples = 5;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

async function nativeRun() {
  const server = await startXServer(Width, Height);
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'earth-demo-bench-'));
  fs.symlinkSync(dataDir, path.join(workDir, 'data'));
  const report = path.join(workDir, 'report');
  const startUs = Date.now() * 1000;
  const demo = spawn(benchProgram, [String(Samples), report],
    { cwd: workDir, env: { ...process.env, DISPLAY: server.display }, stdio: 'ignore' });
  await new Promise(resolve => demo.on('exit', resolve));
  server.stop();
  const lines = fs.readFileSync(report, 'utf8').split('\n');
  fs.rmSync(workDir, { recursive: true, force: true });
  const firstFrame = lines.find(line => line.startsWith('phase first_frame ')).split(' ')[2];
  const fps = lines.filter(line => line.startsWith('sample ')).map(line => Number(line.split(' ')[1]));
  return { firstFrameMs: (Number(firstFrame) - startUs) / 1000, fps };
}

async function webRun() {
  const server = await harness.serve(webPackage);
  const browser = await harness.launch(Width, Height);
  try {
    const { page } = await harness.openPage(browser, server.url);
    await harness.waitForFramesOrExit(page, 1);
    const firstFrameMs = await page.evaluate(() => window.webTest.firstFrame);
    await sleep(1000);
    const fps = [];
    for (let sample = 0; sample < Samples; ++sample) {
      const before = await page.evaluate(() => window.webTest.frames);
      const start = Date.now();
      await sleep(1000);
      fps.push((await page.evaluate(() => window.webTest.frames) - before) * 1000 /
        (Date.now() - start));
    }
    return { firstFrameMs, fps };
  } finally {
    await browser.close();
    await server.close();
  }
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return `${median.toFixed(1)} [${sorted[0].toFixed(1)}-${sorted[sorted.length - 1].toFixed(1)}]`;
}

function downloadSizes() {
  const files = ['index.html', 'earth-demo.js', 'earth-demo.wasm',
    ...fs.readdirSync(path.join(webPackage, 'data')).map(name => 'data/' + name)];
  let total = 0, totalGzip = 0;
  for (const file of files) {
    const bytes = fs.readFileSync(path.join(webPackage, file));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += bytes.length;
    totalGzip += gzipped;
    console.log(`  ${file}: ${(bytes.length / 1024).toFixed(0)} KiB, gzip'd ${(gzipped / 1024).toFixed(0)} KiB`);
  }
  console.log(`  all: ${(total / 1024).toFixed(0)} KiB, gzip'd ${(totalGzip / 1024).toFixed(0)} KiB`);
}

(async () => {
  const native = { firstFrameMs: [], fps: [] }, web = { firstFrameMs: [], fps: [] };
  for (let run = 0; run < Runs; ++run) {
    for (const [results, measure] of [[native, nativeRun], [web, webRun]]) {
      const { firstFrameMs, fps } = await measure();
      results.firstFrameMs.push(firstFrameMs);
      results.fps.push(...fps);
    }
  }
  console.log(`${Width}x${Height}, ${Runs} runs of each, median [min-max]`);
  console.log(`  to first frame, ms:  Linux ${summary(native.firstFrameMs)}  web ${summary(web.firstFrameMs)}`);
  console.log(`  frames per second:   Linux ${summary(native.fps)}  web ${summary(web.fps)}`);
  console.log('download:');
  downloadSizes();
})().catch(error => {
  console.error(error.stack || error);
  process.exit(1);
});
