'use strict';
// The web build in a browser, served on 127.0.0.1:
//   node web_test.js CASES BROWSER WEB_PACKAGE_DIR LINUX_PROGRAM DATA_DIR SHOTS_DIR
// CASES is one or more of the tests below, separated by commas, run one after another in the same
// browser; BROWSER chromium (headless, WebGL on SwiftShader) or firefox (Firefox ESR, WebGL on
// llvmpipe). Each case prints what it measured; the run exits non-zero on the first failure,
// keeping the pictures of a failed comparison in SHOTS_DIR.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { PNG } = require('pngjs');
const { serve, launch, openPage, waitForFramesOrExit, pageFrames, exitCode, pageShot } =
  require('./harness');
const { linuxPictures } = require('./linux_demo');

const [testCase, browserName, webPackage, linuxProgram, dataDir, shotsDir] =
  process.argv.slice(2);
const Width = 1024, Height = 576;
// The five images in load order, as the packages list them.
const Images = fs.readFileSync(path.join(dataDir, 'images.txt'), 'utf8').split('\n').filter(Boolean);
const ProgramTitle = 'Звёздочки, звёздочки, звёздочки вокруг...';

// The drag of the Windows program's test: right and upwards in four steps with the left button,
// about 70 degrees of yaw and 7 of pitch.
const DragPoints = [0, 1, 2, 3, 4].map(step => [100 + 90 * step, 400 - 5 * step]);

// The two programs draw the same calls through different GL stacks: Mesa's llvmpipe on Linux;
// gl4es, which turns the fixed-function pipeline into GLSL shaders, over WebGL on SwiftShader in
// the browser. Lighting is computed per vertex by both, in different floating-point order and
// precision, and the rasterisers round edges and texture samples their own ways; so shades on the
// globe differ by a step or a few, and the edges of the globe and of stars land a pixel over.
// Measured at 1024x576: in the starting view 36 325 of 589 824 pixels differ (6.2 %), three in four
// of them by one step, and 1 021 (0.17 %) by more than 8 steps, nearly all of them stars a pixel
// over; after the drag 5 603 and 558. The bounds are 10 % and 0.5 %. An Earth map 8 % brighter
// gives 11 768 pixels beyond 8 steps, a grey one 47 301: a shade off, a white or missing texture,
// a missing star field, a turned or moved Earth go far beyond the bounds.
const RoundingStep = 8;
const DifferentShare = 0.10;
const FarShare = 0.005;

function channelDifference(a, b, i) {
  return Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
    Math.abs(a.data[i + 2] - b.data[i + 2]));
}

function compare(a, b) {
  let different = 0, far = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    const difference = channelDifference(a, b, i);
    different += difference > 0;
    far += difference > RoundingStep;
  }
  return { different, far };
}

function saveShot(picture, name) {
  fs.mkdirSync(shotsDir, { recursive: true });
  fs.writeFileSync(path.join(shotsDir, name + '.png'), PNG.sync.write(picture));
}

function expectSamePicture(web, linux, name, differentShare = DifferentShare) {
  assert.equal(web.width, linux.width, name + ': width');
  assert.equal(web.height, linux.height, name + ': height');
  const { different, far } = compare(web, linux);
  const pixels = web.width * web.height;
  console.log(`${name}: ${different} of ${pixels} pixels differ, ${far} by more than ` +
    `${RoundingStep} steps`);
  if (different > differentShare * pixels || far > FarShare * pixels) {
    saveShot(web, 'web-' + name);
    saveShot(linux, 'linux-' + name);
    assert.fail(`${name}: the web picture differs from the Linux one beyond the tolerances`);
  }
}

// No uncaught error and no warning or error in the console but those the case expects. A file the
// server does not have is a failed load that Chromium also logs; other browsers log nothing.
function expectQuietConsole(log, expected = []) {
  assert.deepEqual(log.errors, [], 'uncaught errors on the page');
  const said = log.messages.filter(m => ['warning', 'warn', 'error'].includes(m.type))
    .map(m => m.text).filter(text => !text.startsWith('Failed to load resource: the server ' +
      'responded with a status of 404'));
  assert.deepEqual(said.slice().sort(), expected.slice().sort(),
    'the console holds other warnings or errors than the expected ones');
}

// The browsers this run started, by their options: the cases of one run share them, each case
// in tabs of its own.
const browsers = new Map();

// Runs body(browser) with the browser of this run started with options.
async function withBrowser(body, { width = Width, height = Height, ...options } = {}) {
  const key = JSON.stringify({ width, height, ...options });
  if (!browsers.has(key))
    browsers.set(key, await launch(width, height, browserName, options));
  await body(browsers.get(key));
}

// Runs body(page, log) on a new tab of browser showing the package served with replaced files.
async function onPage(browser, replaced, body, pageOptions = {}) {
  const server = await serve(webPackage, replaced);
  try {
    const { page, log } = await openPage(browser, server.url, pageOptions);
    try {
      await body(page, log);
    } finally {
      await page.close();
    }
  } finally {
    await server.close();
  }
}

// The same in the run's browser started with browserOptions.
async function withPage(replaced, body, pageOptions = {}, browserOptions = {}) {
  await withBrowser(browser => onPage(browser, replaced, body, pageOptions), browserOptions);
}

async function webDrag(page) {
  await page.mouse.move(...DragPoints[0]);
  await page.mouse.down();
  for (const point of DragPoints.slice(1))
    await page.mouse.move(...point);
  await page.mouse.up();
}

function xdotoolDrag(xdotool) {
  const args = ['mousemove', ...DragPoints[0].map(String), 'mousedown', '1'];
  for (const point of DragPoints.slice(1))
    args.push('mousemove', ...point.map(String));
  xdotool([...args, 'mouseup', '1']);
}

// The picture once the frames that follow the last input are drawn: the input has reached the
// program before the frame after it.
async function settledPageShot(page) {
  const frames = await page.evaluate(() => window.webTest.frames);
  await waitForFramesOrExit(page, frames + 3);
  return pageShot(page);
}

function turnedFar(turned, first) {
  return compare(turned, first).far > 0.05 * first.width * first.height;
}

// The box around the lit globe: the pixels of every run of at least 8 lit pixels along a row,
// which a star (a pixel or two) never makes.
function globeBox(picture) {
  const MinimumRun = 8;
  const box = { top: Infinity, bottom: -1, left: Infinity, right: -1 };
  for (let y = 0; y < picture.height; ++y) {
    let run = 0;
    for (let x = 0; x <= picture.width; ++x) {
      const i = 4 * (y * picture.width + x);
      if (x < picture.width && picture.data[i] + picture.data[i + 1] + picture.data[i + 2] > 60) {
        ++run;
        continue;
      }
      if (run >= MinimumRun) {
        box.top = Math.min(box.top, y);
        box.bottom = y;
        box.left = Math.min(box.left, x - run);
        box.right = Math.max(box.right, x - 1);
      }
      run = 0;
    }
  }
  return box;
}

// What the page says and which case its body names: the failure's kind, or the program's exit
// code.
function pageOutcome(page) {
  return page.evaluate(() => ({
    failure: document.body.dataset.failure, exitCode: document.body.dataset.exitCode,
    message: document.getElementById('message').innerText,
    shown: document.getElementById('message').checkVisibility(),
  }));
}

function waitForOutcome(page, timeout = 30000) {
  return page.waitForFunction(() => document.body.dataset.failure !== undefined ||
    document.body.dataset.exitCode !== undefined, { timeout, polling: 50 });
}

// The words a failure shows: each of said (strings or patterns) and none of unsaid.
function expectWords(outcome, said, unsaid, name) {
  assert.ok(outcome.shown, `${name}: the message is not shown`);
  for (const words of said)
    assert.match(outcome.message, words instanceof RegExp ? words : new RegExp(words),
      `${name}: the page does not say it`);
  for (const words of unsaid)
    assert.doesNotMatch(outcome.message, words, `${name}: the page says what does not help`);
}

// Loses or restores the canvas's WebGL context as the browser would; a lost context hands out no
// extension, so the page keeps the one it had.
function contextOf(page, call) {
  return page.evaluate(name => {
    window.loseContext ??= document.getElementById('canvas').getContext('webgl')
      .getExtension('WEBGL_lose_context');
    window.loseContext[name]();
  }, call);
}

const Reload = /reload/i;

// Of the keys only Esc is the program's: Tab moves the focus to the full-screen button, Enter or
// Space on it asks for full screen, and the program keeps running. The page names the canvas,
// tells what to do, and is in English.
async function expectKeysForThePage(page) {
  const about = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    canvas: document.getElementById('canvas').getAttribute('aria-label'),
    hint: document.getElementById('hint').checkVisibility() &&
      document.getElementById('hint').textContent }));
  assert.equal(about.lang, 'en');
  assert.match(about.canvas, /Earth/);
  assert.equal(about.hint, 'Drag to turn the view, Esc ends the demo');
  for (const key of ['Enter', ' ']) {
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'full-screen',
      'Tab did not move the focus to the button');
    await page.keyboard.press(key);
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
      { timeout: 5000 });
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
  }
  const frames = await page.evaluate(() => window.webTest.frames);
  await page.waitForFunction(n => window.webTest.frames > n, { timeout: 10000 }, frames);
  assert.equal(await exitCode(page), undefined, 'a key ended the program');
  console.log('Tab reaches the button; Enter and Space on it turn full screen on');
}

const Tests = {
  // The first picture and the one after a left-button drag, against the Linux program's; then, in
  // Chromium, the first picture again on a screen of device pixel ratio 2 with half the CSS pixels:
  // a drawing buffer of the same device pixels and the same picture. Back at ratio 1 (a move to
  // another screen) the drawing buffer follows.
  async pictures() {
    const [linuxFirst, linuxTurned] =
      await linuxPictures(linuxProgram, dataDir, Width, Height, [xdotoolDrag]);
    await withBrowser(async browser => {
      await onPage(browser, {}, async (page, log) => {
        await waitForFramesOrExit(page, 5);
        assert.equal(await exitCode(page), undefined, 'the program ended by itself');
        const first = await pageShot(page);
        expectSamePicture(first, linuxFirst, 'starting-view');
        await webDrag(page);
        const turned = await settledPageShot(page);
        assert.ok(turnedFar(turned, first), 'the drag did not turn the view');
        expectSamePicture(turned, linuxTurned, 'after-drag');
        assert.equal(await page.evaluate(() => window.webTest.finishes), 0, 'finishes');
        expectQuietConsole(log);
      });
      // The page's code is the same in both browsers; Chromium's device emulation drives it.
      if (browserName !== 'chromium')
        return;
      const half = { width: Width / 2, height: Height / 2 };
      await onPage(browser, {}, async (page, log) => {
        await waitForFramesOrExit(page, 5);
        const canvasSize = () => page.$eval('canvas', c => [c.width, c.height]);
        assert.deepEqual(await canvasSize(), [Width, Height], 'drawing buffer at ratio 2');
        expectSamePicture(await pageShot(page), linuxFirst, 'starting-view-ratio-2');
        await page.setViewport({ ...half, deviceScaleFactor: 1 });
        await page.waitForFunction(() => document.getElementById('canvas').width ===
          window.innerWidth, { timeout: 10000 });
        assert.deepEqual(await canvasSize(), [half.width, half.height], 'back at ratio 1');
        expectQuietConsole(log);
        console.log(`ratio 2: drawing buffer ${Width}x${Height} for ${half.width}x` +
          `${half.height} CSS pixels; ratio 1: ${half.width}x${half.height}`);
      }, { viewport: { ...half, deviceScaleFactor: 2 } });
    });
  },

  // A window taller than wide (a phone held upright, 390x844) sees across what a square window
  // sees: the square in its middle shows the Linux program's square picture, the whole globe.
  async portrait() {
    const width = 390, height = 844;
    const [square] = await linuxPictures(linuxProgram, dataDir, width, width, []);
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 5);
      const shot = await pageShot(page);
      assert.equal(shot.width, width);
      const top = (height - width) / 2;
      const middle = { width, height: width,
        data: shot.data.subarray(top * width * 4, (top + width) * width * 4) };
      // The globe, where nearly all of the one-step differences lie, covers 19 % of the square
      // picture against 11 % of a 1024x576 one: 16 699 pixels differ (11 %), 509 (0.33 %) by more
      // than 8 steps. A globe seen through a vertical 45 degrees is twice as wide and far beyond.
      expectSamePicture(middle, square, 'portrait-middle-square', 0.15);
      const globe = globeBox(shot);
      console.log(`the globe spans columns ${globe.left}-${globe.right} and rows ` +
        `${globe.top}-${globe.bottom} of ${width}x${height}`);
      assert.ok(globe.left > 0 && globe.right < width - 1 && globe.top > 0 &&
        globe.bottom < height - 1, 'the globe reaches the edge of the picture');
      expectQuietConsole(log);
    }, { viewport: { width, height, deviceScaleFactor: 1 } }, { width, height });
  },

  // A one-finger drag on a touch screen turns the view as the same left-button drag does; the
  // wheel turns nothing. Neither the drags nor the wheel say anything in the console.
  async touch() {
    let mouseTurned;
    await withBrowser(async browser => {
      await onPage(browser, {}, async (page, log) => {
        await waitForFramesOrExit(page, 5);
        await webDrag(page);
        mouseTurned = await settledPageShot(page);
        await page.mouse.move(500, 300);
        await page.mouse.wheel({ deltaY: 240 });
        const afterWheel = await settledPageShot(page);
        assert.equal(compare(afterWheel, mouseTurned).different, 0, 'the wheel turned the view');
        expectQuietConsole(log);
      });
      await onPage(browser, {}, async (page, log) => {
        await waitForFramesOrExit(page, 5);
        assert.match(await page.$eval('#hint', hint => hint.textContent), /slide a finger/);
        const first = await pageShot(page);
        const touch = await page.createCDPSession();
        const send = (type, points) => touch.send('Input.dispatchTouchEvent',
          { type, touchPoints: points.map(([x, y]) => ({ x, y })) });
        await send('touchStart', [DragPoints[0]]);
        for (const point of DragPoints.slice(1))
          await send('touchMove', [point]);
        await send('touchEnd', []);
        const turned = await settledPageShot(page);
        assert.ok(turnedFar(turned, first), 'the touch drag did not turn the view');
        const { different } = compare(turned, mouseTurned);
        console.log(`touch drag against mouse drag: ${different} pixels differ`);
        assert.equal(different, 0, 'the touch drag turned the view otherwise than the mouse drag');
        expectQuietConsole(log);
      }, { touch: true });
    });
  },

  // The title, the frames, and Esc: exit code 0, the page says the demo has ended, no more
  // frames.
  async esc() {
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 5);
      assert.equal(await page.title(), ProgramTitle);
      const before = await page.evaluate(() => window.webTest.frames);
      await page.waitForFunction(n => window.webTest.frames > n, { timeout: 10000 }, before);
      await page.keyboard.press('Escape');
      await waitForOutcome(page, 10000);
      assert.equal(await exitCode(page), '0');
      const draws = await page.evaluate(() => window.webTest.draws);
      await pageFrames(page, 30);
      assert.equal(await page.evaluate(() => window.webTest.draws), draws, 'frames after Esc');
      expectWords(await pageOutcome(page), [/The demo has ended\./, Reload], [], 'Esc');
      expectQuietConsole(log);
      console.log(`${before} frames before Esc, none in the page's 30 frames after it; exit code 0`);
    });
  },

  // The page around the program: black, with the download's progress, until the first frame; the
  // canvas following the window's size; full screen on a click of its button; the keys.
  async page() {
    let release;
    const programHeld = new Promise(resolve => release = resolve);
    const hold = request => request.url().endsWith('earth-demo.wasm') ? programHeld : null;
    await withPage({}, async (page, log) => {
      await page.waitForFunction(() => /Loading the demo: (?!0\.0 )\d+\.\d( of \d+\.\d)? MB/.test(
        document.getElementById('loading').innerText), { timeout: 10000, polling: 50 });
      const progress = await page.$eval('#loading', l => l.innerText);
      const before = await pageShot(page, '#loading');
      assert.ok(before.data.every((value, i) => i % 4 === 3 || value === 0),
        'the page is not black before the first frame');
      release();
      await waitForFramesOrExit(page, 5);
      assert.equal(await page.$eval('#loading', l => l.checkVisibility()), false,
        'the progress is still shown');
      const canvasSize = () => page.$eval('canvas', c => [c.width, c.height]);
      assert.deepEqual(await canvasSize(), [Width, Height]);
      await page.setViewport({ width: 800, height: 600 });
      await settledPageShot(page);
      assert.deepEqual(await canvasSize(), [800, 600], 'the canvas did not follow the window');
      assert.deepEqual(await page.evaluate(() => { const gl = document.querySelector('canvas')
        .getContext('webgl'); return [...gl.getParameter(gl.VIEWPORT)]; }), [0, 0, 800, 600]);
      await page.click('#full-screen');
      await page.waitForFunction(() => document.fullscreenElement === document.documentElement,
        { timeout: 5000 });
      await settledPageShot(page);
      const screen = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
      assert.deepEqual(await canvasSize(), screen, 'the canvas does not fill the full screen');
      assert.equal(await exitCode(page), undefined, 'the click ended the program');
      await page.evaluate(() => document.exitFullscreen());
      await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
      await expectKeysForThePage(page);
      expectQuietConsole(log);
      console.log(`"${progress}" while the wasm was held, black behind it; canvas ` +
        `${Width}x${Height}, then 800x600, then ${screen.join('x')} full screen`);
    }, { hold });
  },

  // What the page says when the program cannot start, in words and in data-failure: its files
  // missing or cut short on the server, a browser without WebGL, the page opened as a file.
  async failures() {
    const cut = name => {
      const bytes = fs.readFileSync(path.join(webPackage, name));
      return bytes.subarray(0, bytes.length / 2);
    };
    const noReplace = [/replace|put back/, Reload];
    const cases = [
      { why: 'missing wasm', replaced: { 'earth-demo.wasm': null }, failure: 'file-missing',
        said: ['earth-demo\\.wasm', 'HTTP 404', 'put back'], unsaid: [Reload] },
      { why: 'cut wasm', replaced: { 'earth-demo.wasm': cut('earth-demo.wasm') },
        failure: 'file-broken', said: ['earth-demo\\.wasm', 'damaged or cut short', 'put back'],
        unsaid: [Reload] },
      { why: 'missing js', replaced: { 'earth-demo.js': null }, failure: 'file-missing',
        said: ['earth-demo\\.js', 'HTTP 404', 'put back'], unsaid: [Reload] },
      { why: 'cut js', replaced: { 'earth-demo.js': cut('earth-demo.js') },
        failure: 'file-broken', said: ['earth-demo\\.js', 'damaged or cut short'],
        unsaid: [Reload] },
    ];
    await withBrowser(async browser => {
      for (const { why, replaced, failure, said, unsaid } of cases) {
        await onPage(browser, replaced, async (page, log) => {
          await waitForOutcome(page);
          const outcome = await pageOutcome(page);
          assert.equal(outcome.failure, failure, `${why}: data-failure`);
          expectWords(outcome, said, unsaid, why);
          assert.deepEqual(log.errors, [], `${why}: uncaught errors`);
          console.log(`${why}: ${failure}: "${outcome.message}"`);
        });
      }
      const page = await browser.newPage();
      await page.goto('file://' + path.resolve(webPackage, 'index.html'));
      await waitForOutcome(page, 10000);
      const outcome = await pageOutcome(page);
      assert.equal(outcome.failure, 'not-served', 'file://: data-failure');
      expectWords(outcome, ['web server', 'python3 -m http\\.server', 'http://localhost:8000/'],
        noReplace, 'file://');
      console.log(`file://: not-served: "${outcome.message}"`);
    });
    await withPage({}, async (page, log) => {
      await waitForOutcome(page);
      const outcome = await pageOutcome(page);
      assert.equal(outcome.failure, 'no-webgl', 'no WebGL: data-failure');
      expectWords(outcome, ['WebGL', 'browser'], [Reload], 'no WebGL');
      assert.deepEqual(log.errors, [], 'no WebGL: uncaught errors');
      console.log(`no WebGL: no-webgl: "${outcome.message}"`);
    }, {}, { webgl: false });
  },

  // With JavaScript off the page says that the demo needs it (Chromium: puppeteer's BiDi has no
  // switch for it).
  async noscript() {
    await withBrowser(async browser => {
      const server = await serve(webPackage);
      try {
        const page = await browser.newPage();
        await page.setJavaScriptEnabled(false);
        await page.goto(server.url);
        const said = await page.evaluate(() => document.body.innerText);
        assert.match(said, /needs JavaScript/);
        assert.ok(!said.includes('Full screen'), 'a button that cannot work is shown');
        console.log(`JavaScript off: "${said.trim()}"`);
      } finally {
        await server.close();
      }
    });
  },

  // The browser takes the WebGL context away: the page says so and offers a new start; once the
  // browser gives it back, the demo starts again and draws.
  async context() {
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 5);
      await contextOf(page, 'loseContext');
      await waitForOutcome(page, 10000);
      const outcome = await pageOutcome(page);
      assert.equal(outcome.failure, 'context-lost');
      expectWords(outcome, ['picture is lost', 'WebGL', 'starts again'], [], 'context lost');
      assert.ok(await page.$eval('#message button', b => b.checkVisibility()),
        'no button to start again');
      // A mark of the page before the context comes back, which a new start of the page lacks.
      await page.evaluate(() => window.beforeRestore = true);
      await contextOf(page, 'restoreContext');
      await page.waitForFunction(() => !window.beforeRestore && window.webTest.frames >= 5,
        { timeout: 30000, polling: 100 });
      const after = await pageOutcome(page);
      assert.equal(after.failure, undefined, 'the new start failed');
      assert.equal(after.exitCode, undefined, 'the new start ended');
      assert.deepEqual(log.errors, [], 'uncaught errors');
      console.log(`context lost: "${outcome.message}"; restored: frames again`);
    });
  },

  // Each image the server does not have (404) is a missing file to the program, and each broken
  // one a file it cannot load: the error line for that file on the page and in the console, exit
  // code 1, the title still the default one, and what to do on the server.
  async images() {
    const earth = fs.readFileSync(path.join(dataDir, 'earth.jpg'));
    const cases = [
      ...Images.map(name => ({ name, bytes: null, why: 'missing' })),
      { name: 'earth.jpg', bytes: earth.subarray(0, earth.length / 2), why: 'truncated' },
      { name: 'sun.png', bytes: Buffer.alloc(0), why: 'empty' },
      { name: 'sky.tga', bytes: Buffer.from('not an image at all'), why: 'undecodable' },
    ];
    // The program checks and decodes the same way in every browser: beyond Chromium, a missing
    // and a truncated image show the page's part.
    const shown = browserName === 'chromium' ? cases :
      cases.filter(({ name, why }) => name === 'earth.jpg');
    await withBrowser(async browser => {
      for (const { name, bytes, why } of shown) {
        await onPage(browser, { ['data/' + name]: bytes }, async (page, log) => {
          await waitForOutcome(page);
          const line = 'Error loading image: data/' + name;
          const outcome = await pageOutcome(page);
          assert.equal(outcome.exitCode, '1', `${why} ${name}: exit code`);
          assert.equal(outcome.message.split('\n')[0], line);
          expectWords(outcome, bytes === null ?
            [`The server has no data/${name}`, 'HTTP 404', 'put back on the server'] :
            [`data/${name} on the server is damaged`, 'replaced on the server'], [Reload], why);
          const printed = log.messages.filter(m => m.type === 'log').map(m => m.text);
          assert.deepEqual(printed, [line], `${why} ${name}: the console`);
          assert.equal(await page.title(), 'Just a little demo =)');
          expectQuietConsole(log);
          console.log(`${why} ${name}: "${line}", exit code 1`);
        });
      }
    });
  },
};

const cases = testCase.split(',');
if (!cases.every(name => Tests[name]) || !['chromium', 'firefox'].includes(browserName)) {
  console.error(`web_test: no case ${testCase} in ${browserName}; the cases: ` +
    Object.keys(Tests).join(', '));
  process.exit(2);
}

async function runCases() {
  try {
    for (const name of cases) {
      console.log(`${name} in ${browserName}:`);
      await Tests[name]();
    }
  } finally {
    for (const browser of browsers.values())
      await browser.close();
  }
}

runCases().then(() => process.exit(0), error => {
  console.error(error.stack || error);
  process.exit(1);
});
