'use strict';
// The web build in headless Chromium (WebGL on SwiftShader), served on 127.0.0.1:
//   node web_test.js CASE WEB_PACKAGE_DIR LINUX_PROGRAM DATA_DIR SHOTS_DIR
// CASE is one of the tests below. Each prints what it measured and exits non-zero on a failure,
// keeping the pictures of a failed comparison in SHOTS_DIR.
const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { PNG } = require('pngjs');
const { serve, launch, openPage, waitForFramesOrExit, exitCode, pageShot, ExpectedWarnings } =
  require('./harness');
const { linuxPictures } = require('./linux_demo');

const [testCase, webPackage, linuxProgram, dataDir, shotsDir] = process.argv.slice(2);
const Width = 1024, Height = 576;
const Images = ['atmosphere.png', 'earth.jpg', 'sun.png', 'shine.png', 'sky.tga'];
const ProgramTitle = 'Звёздочки, звёздочки, звёздочки вокруг...';
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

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

function expectSamePicture(web, linux, name) {
  assert.equal(web.width, linux.width, name + ': width');
  assert.equal(web.height, linux.height, name + ': height');
  const { different, far } = compare(web, linux);
  const pixels = web.width * web.height;
  console.log(`${name}: ${different} of ${pixels} pixels differ, ${far} by more than ` +
    `${RoundingStep} steps`);
  if (different > DifferentShare * pixels || far > FarShare * pixels) {
    saveShot(web, 'web-' + name);
    saveShot(linux, 'linux-' + name);
    assert.fail(`${name}: the web picture differs from the Linux one beyond the tolerances`);
  }
}

// Nothing in the console but the expected warnings (of a program that draws frames) and what the
// case expects besides; no uncaught error.
function expectQuietConsole(log, expected = [], warnings = ExpectedWarnings) {
  assert.deepEqual(log.errors, [], 'uncaught errors on the page');
  const said = log.messages.filter(m => ['warning', 'error'].includes(m.type)).map(m => m.text);
  assert.deepEqual(said.slice().sort(), [...warnings, ...expected].sort(),
    'the console holds other warnings or errors than the expected ones');
}

async function withPage(replaced, body, pageOptions = {}) {
  const server = await serve(webPackage, replaced);
  const browser = await launch(Width, Height);
  try {
    const { page, log } = await openPage(browser, server.url, pageOptions);
    await body(page, log);
  } finally {
    await browser.close();
    await server.close();
  }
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

// The picture once the frames that follow the last input are drawn.
async function settledPageShot(page) {
  const frames = await page.evaluate(() => window.webTest.frames);
  await waitForFramesOrExit(page, frames + 10);
  return pageShot(page);
}

const Tests = {
  // The first picture and the one after a left-button drag, against the Linux program's.
  async pictures() {
    const [linuxFirst, linuxTurned] =
      await linuxPictures(linuxProgram, dataDir, Width, Height, [xdotoolDrag]);
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 10);
      assert.equal(await exitCode(page), undefined, 'the program ended by itself');
      const first = await pageShot(page);
      expectSamePicture(first, linuxFirst, 'starting-view');
      await webDrag(page);
      const turned = await settledPageShot(page);
      assert.ok(compare(turned, first).far > 0.05 * Width * Height, 'the drag did not turn the view');
      expectSamePicture(turned, linuxTurned, 'after-drag');
      expectQuietConsole(log);
    });
  },

  // A one-finger drag on a touch screen turns the view as the same left-button drag does.
  async touch() {
    let mouseTurned;
    await withPage({}, async page => {
      await waitForFramesOrExit(page, 10);
      await webDrag(page);
      mouseTurned = await settledPageShot(page);
    });
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 10);
      const first = await pageShot(page);
      const touch = await page.target().createCDPSession();
      const send = (type, points) => touch.send('Input.dispatchTouchEvent',
        { type, touchPoints: points.map(([x, y]) => ({ x, y })) });
      await send('touchStart', [DragPoints[0]]);
      for (const point of DragPoints.slice(1))
        await send('touchMove', [point]);
      await send('touchEnd', []);
      const turned = await settledPageShot(page);
      assert.ok(compare(turned, first).far > 0.05 * Width * Height, 'the touch drag did not turn the view');
      const { different } = compare(turned, mouseTurned);
      console.log(`touch drag against mouse drag: ${different} pixels differ`);
      assert.equal(different, 0, 'the touch drag turned the view otherwise than the mouse drag');
      // Emscripten's GLUT cancels each touch event it turns into a mouse event; Chromium sends
      // the drag's last one, the touch end, as one that cannot be cancelled, and says so.
      expectQuietConsole(log, ['Ignored attempt to cancel a touchend event with cancelable=false, ' +
        'for example because scrolling is in progress and cannot be interrupted.']);
    }, { touch: true });
  },

  // The title, the frames, and Esc: exit code 0, the page says the demo has ended, no more
  // frames.
  async esc() {
    await withPage({}, async (page, log) => {
      await waitForFramesOrExit(page, 10);
      assert.equal(await page.title(), ProgramTitle);
      const before = await page.evaluate(() => window.webTest.frames);
      await sleep(500);
      assert.ok(await page.evaluate(() => window.webTest.frames) > before, 'no frames are drawn');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => document.body.dataset.exitCode !== undefined,
        { timeout: 10000 });
      assert.equal(await exitCode(page), '0');
      const draws = await page.evaluate(() => window.webTest.draws);
      await sleep(1500);
      assert.equal(await page.evaluate(() => window.webTest.draws), draws, 'frames after Esc');
      assert.match(await page.$eval('#message', m => m.textContent), /The demo has ended\./);
      expectQuietConsole(log);
      console.log(`${before} frames before Esc, none in the 1.5 s after it; exit code 0`);
    });
  },

  // The page around the program: black until the first frame, the canvas following the
  // window's size, full screen on a click of its button.
  async page() {
    let release;
    const programHeld = new Promise(resolve => release = resolve);
    const hold = request => request.url().endsWith('earth-demo.wasm') ? programHeld : null;
    await withPage({}, async (page, log) => {
      await page.waitForSelector('#full-screen');
      const before = await pageShot(page);
      assert.ok(before.data.every((value, i) => i % 4 === 3 || value === 0),
        'the page is not black before the first frame');
      release();
      await waitForFramesOrExit(page, 10);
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
      expectQuietConsole(log);
      console.log(`black before the first frame; canvas ${Width}x${Height}, then 800x600, ` +
        `then ${screen.join('x')} full screen`);
    }, { hold });
  },

  // Each image the server does not have (404) is a missing file to the program, and each broken
  // one a file it cannot load: the error line for that file on the page and in the console, exit
  // code 1, the title still the default one.
  async images() {
    const earth = fs.readFileSync(path.join(dataDir, 'earth.jpg'));
    const cases = [
      ...Images.map(name => ({ name, bytes: null, why: 'missing' })),
      { name: 'earth.jpg', bytes: earth.subarray(0, earth.length / 2), why: 'truncated' },
      { name: 'sun.png', bytes: Buffer.alloc(0), why: 'empty' },
      { name: 'sky.tga', bytes: Buffer.from('not an image at all'), why: 'undecodable' },
    ];
    for (const { name, bytes, why } of cases) {
      await withPage({ ['data/' + name]: bytes }, async (page, log) => {
        await waitForFramesOrExit(page, 1);
        await sleep(1000);
        const line = 'Error loading image: data/' + name;
        assert.equal(await exitCode(page), '1', `${why} ${name}: exit code`);
        assert.equal(await page.$eval('#message', m => m.textContent.split('\n')[0]), line);
        assert.ok(await page.$eval('#message', m => m.checkVisibility()), 'the line is not shown');
        const printed = log.messages.filter(m => m.type === 'log').map(m => m.text);
        assert.deepEqual(printed, [line], `${why} ${name}: the console`);
        assert.equal(await page.title(), 'Just a little demo =)');
        // Chromium showed ILUT's four texParameter warnings only once a frame was drawn; a program
        // that ends before its first frame shows none here.
        expectQuietConsole(log, bytes === null ?
          ['Failed to load resource: the server responded with a status of 404 (Not Found)'] : [],
        []);
        console.log(`${why} ${name}: "${line}", exit code 1`);
      });
    }
  },
};

if (!Tests[testCase]) {
  console.error(`web_test: no case ${testCase}; the cases: ${Object.keys(Tests).join(', ')}`);
  process.exit(2);
}
Tests[testCase]().then(() => process.exit(0), error => {
  console.error(error.stack || error);
  process.exit(1);
});
