'use strict';
// The web build against the native Linux build, in one run, on the same screen size and renderer:
//   node web_bench.js WEB_PACKAGE_DIR EARTH_DEMO_BENCH DATA_DIR [RUNS]
// For each browser of BROWSERS (default "chromium firefox"), runs alternate: the Linux program's
// probe build (earth-demo-bench: exec to the first frame the X server has, then frames per second
// in 5 one-second samples after a warm-up second) under its own Xvfb, and the page served on
// 127.0.0.1 in the browser: navigation start to the end of the first animation frame that drew,
// and the frames that drew in each of 5 seconds after a warm-up second. Prints medians with the
// range and the web / Linux ratio of the medians, then the download's size, each file gzip'd at
// level 9 as a server would send it.
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('../../tests/web/node_modules/puppeteer-core');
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

// The browsers measured, each drawing WebGL on the native program's renderer (Mesa's llvmpipe),
// in a window on an X server of its own; headless, neither gets a GL context on llvmpipe.
// Chromium takes it through ANGLE's GL backend, driven through the DevTools protocol; Firefox
// through its own GL layer, driven through WebDriver BiDi. Neither waits for a vertical blank,
// like the native program on Xvfb, so both frame rates are what the machine can draw.
const Browsers = {
  chromium: display => puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: false,
    env: { ...process.env, DISPLAY: display }, defaultViewport: { width: Width, height: Height },
    args: ['--use-angle=gl', '--ignore-gpu-blocklist', '--disable-gpu-vsync',
      '--disable-frame-rate-limit', `--window-size=${Width},${Height}`,
      '--hide-scrollbars', '--mute-audio', '--no-first-run', '--no-default-browser-check',
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  }),
  firefox: display => puppeteer.launch({
    browser: 'firefox', headless: false,
    executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
    env: { ...process.env, DISPLAY: display }, defaultViewport: { width: Width, height: Height },
    args: [`--width=${Width}`, `--height=${Height}`],
    extraPrefsFirefox: { 'layout.frame_rate': 0 },
  }),
};

// The X server is larger than the page so that the browser's own bars fit beside it.
async function webRun(browserName) {
  const server = await harness.serve(webPackage);
  const display = await startXServer(Width + 320, Height + 320);
  const browser = await Browsers[browserName](display.display);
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
    return { firstFrameMs, fps, renderer: await page.evaluate(webGLRenderer) };
  } finally {
    await browser.close();
    await server.close();
    display.stop();
  }
}

// The renderer under the page's WebGL, as the browser names it.
function webGLRenderer() {
  const gl = document.createElement('canvas').getContext('webgl');
  const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
  return gl ? gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) : 'no WebGL';
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function summary(values) {
  return `${median(values).toFixed(1)} [${Math.min(...values).toFixed(1)}-` +
    `${Math.max(...values).toFixed(1)}]`;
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

// RUNS alternating pairs of the native program and the page, for each browser in turn; each
// browser's ratios come from the native runs interleaved with its own.
async function measureBrowser(browserName) {
  const native = { firstFrameMs: [], fps: [] }, web = { firstFrameMs: [], fps: [] };
  let renderer;
  for (let run = 0; run < Runs; ++run) {
    for (const [results, measure] of [[native, nativeRun], [web, webRun]]) {
      const result = await measure(browserName);
      results.firstFrameMs.push(result.firstFrameMs);
      results.fps.push(...result.fps);
      renderer = result.renderer || renderer;
    }
  }
  console.log(`${browserName} (WebGL on ${renderer}):`);
  console.log(`  to first frame, ms:  Linux ${summary(native.firstFrameMs)}  ` +
    `web ${summary(web.firstFrameMs)}  ratio ${ratio(web.firstFrameMs, native.firstFrameMs)}`);
  console.log(`  frames per second:   Linux ${summary(native.fps)}  web ${summary(web.fps)}  ` +
    `ratio ${ratio(web.fps, native.fps)}`);
}

function ratio(web, native) {
  return (median(web) / median(native)).toFixed(2);
}

(async () => {
  console.log(`${Width}x${Height}, ${Runs} alternating runs of each, median [min-max]`);
  for (const browserName of (process.env.BROWSERS || 'chromium firefox').split(' '))
    await measureBrowser(browserName);
  console.log('download:');
  downloadSizes();
})().catch(error => {
  console.error(error.stack || error);
  process.exit(1);
});
