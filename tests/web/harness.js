'use strict';
// What the web tests and the benchmark share: a static server for the web build's folder on
// 127.0.0.1, with files left out or replaced per test, and the browsers, driven by puppeteer-core:
// headless Chromium drawing WebGL on SwiftShader, through the DevTools protocol, and Firefox ESR
// drawing WebGL on Mesa's llvmpipe, through WebDriver BiDi.
const http = require('http');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { PNG } = require('pngjs');
const { startXServer } = require('./linux_demo');

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.tga': 'application/octet-stream',
};

// Serves folder; replaced maps a path below it ('data/earth.jpg') to the bytes to serve instead,
// or to null for a file the server does not have (404). Resolves to { url, close }.
function serve(folder, replaced = {}) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) ||
      'index.html';
    let body = replaced[name];
    if (body === undefined && !name.split('/').includes('..')) {
      try {
        body = fs.readFileSync(path.join(folder, name));
      } catch (error) {
        body = null;
      }
    }
    if (body === null || body === undefined) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(body);
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}/`,
    // A browser may hold a connection open that it sent nothing on yet, which close() alone
    // would wait for until the server's request timeout.
    close: () => new Promise(done => {
      server.close(done);
      server.closeAllConnections();
    }),
  })));
}

// Chromium's sandbox needs user namespaces, which a root process does not get; only then is it
// turned off.
function launchChromium(width, height, webgl) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist', `--window-size=${width},${height}`, '--hide-scrollbars',
    '--mute-audio', '--no-first-run', '--no-default-browser-check'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  if (!webgl)
    args.push('--disable-webgl');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    defaultViewport: { width, height },
  });
}

// Headless Firefox offers no WebGL: it runs on an X server of its own (Xvfb), which ends with it.
async function launchFirefox(width, height, webgl) {
  const server = await startXServer(width + 200, height + 200);
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
      headless: false, env: { ...process.env, DISPLAY: server.display },
      defaultViewport: { width, height }, extraPrefsFirefox: { 'webgl.disabled': !webgl },
    });
    browser.on('disconnected', () => server.stop());
    return browser;
  } catch (error) {
    server.stop();
    throw error;
  }
}

// Starts browserName ('chromium', the default, or 'firefox') with tabs of width x height CSS
// pixels; with webgl false, with WebGL turned off.
function launch(width, height, browserName = 'chromium', { webgl = true } = {}) {
  return (browserName === 'firefox' ? launchFirefox : launchChromium)(width, height, webgl);
}

// Counts the page's WebGL draws, finishes and frames, the first draw and frame stamped with its
// time since the navigation began, before the page's own script runs: frames are what the program
// draws, seen from outside.
function countDraws() {
  window.webTest = { draws: 0, firstDraw: null, frames: 0, firstFrame: null, finishes: 0 };
  // A finish stalls the browser's GPU process for nothing where the browser presents the frame.
  const finish = WebGLRenderingContext.prototype.finish;
  WebGLRenderingContext.prototype.finish = function () {
    ++window.webTest.finishes;
    return finish.apply(this);
  };
  for (const call of ['drawArrays', 'drawElements']) {
    const original = WebGLRenderingContext.prototype[call];
    WebGLRenderingContext.prototype[call] = function (...args) {
      if (window.webTest.draws++ === 0)
        window.webTest.firstDraw = performance.now();
      return original.apply(this, args);
    };
  }
  // A frame is a display pass that drew: GLUT draws the frame in an animation frame callback.
  const requestFrame = window.requestAnimationFrame;
  window.requestAnimationFrame = callback => requestFrame(time => {
    const before = window.webTest.draws;
    callback(time);
    if (window.webTest.draws > before && window.webTest.frames++ === 0)
      window.webTest.firstFrame = performance.now();
  });
}

// Opens the page in a new tab and records what it says: console messages, uncaught errors. With
// touch, the tab is a touch screen's; with viewport, of that size and device pixel ratio
// ({ width, height, deviceScaleFactor }); hold(request) may hold back a request until it resolves.
async function openPage(browser, url, { touch = false, viewport = null, hold = null } = {}) {
  const page = await browser.newPage();
  if (touch || viewport)
    await page.setViewport({ ...page.viewport(), ...viewport, hasTouch: touch });
  if (hold) {
    await page.setRequestInterception(true);
    page.on('request', async request => {
      await hold(request);
      request.continue();
    });
  }
  const log = { messages: [], errors: [] };
  page.on('console', message => log.messages.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', error => log.errors.push(error.message));
  await page.evaluateOnNewDocument(countDraws);
  await page.goto(url, { waitUntil: hold ? 'domcontentloaded' : 'load' });
  return { page, log };
}

// Resolves when the body carries data-exit-code or the program has drawn frames frames.
async function waitForFramesOrExit(page, frames, timeoutMs = 60000) {
  await page.waitForFunction(
    n => document.body.dataset.exitCode !== undefined || window.webTest.frames >= n,
    { timeout: timeoutMs, polling: 50 }, frames);
}

// Resolves once the page has shown count more frames of its own, whether the program draws or not.
function pageFrames(page, count) {
  return page.evaluate(n => new Promise(resolve => {
    const next = () => --n > 0 ? requestAnimationFrame(next) : resolve();
    requestAnimationFrame(next);
  }), count);
}

function exitCode(page) {
  return page.evaluate(() => document.body.dataset.exitCode);
}

// The picture the page shows, as { width, height, data } (RGBA), in device pixels, without the
// full-screen button and the hint line, nor what the selector alsoHidden names.
async function pageShot(page, alsoHidden = '') {
  const hidden = await page.addStyleTag({ content: ['#full-screen', '#hint', alsoHidden]
    .filter(Boolean).join(', ') + ' { display: none !important; }' });
  await pageFrames(page, 2);
  const shot = PNG.sync.read(await page.screenshot({ type: 'png' }));
  await hidden.evaluate(style => style.remove());
  return shot;
}

module.exports = { serve, launch, openPage, waitForFramesOrExit, pageFrames, exitCode, pageShot };
