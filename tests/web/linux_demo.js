'use strict';
// The Linux program, for the web build's pictures to be compared with: it runs full screen on an
// X server of its own (Xvfb) of the page's size, in a working folder whose data/ is the
// project's, and its screen is read with xwd.
const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Starts Xvfb on a free display, which it names on the descriptor given with -displayfd, and
// resolves once a client can connect to it. Its own messages are kept for the errors of the tests
// that use it (server.log()).
function startXServer(width, height) {
  return new Promise((resolve, reject) => {
    const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`,
      '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
    let number = '', messages = '';
    server.stderr.on('data', chunk => messages += chunk);
    const log = () => `Xvfb ${server.exitCode === null ? 'runs' : 'ended'}; it said: ${messages}`;
    server.stdio[3].on('data', async chunk => {
      number += chunk;
      if (!number.includes('\n'))
        return;
      const display = ':' + number.trim();
      for (let tries = 0; tries < 100 && server.exitCode === null; ++tries) {
        if (spawnSync('xdpyinfo', ['-display', display], { stdio: 'ignore' }).status === 0) {
          resolve({ display, stop: () => server.kill(), log });
          return;
        }
        await sleep(100);
      }
      server.kill();
      reject(new Error(`no client could connect to Xvfb on ${display}: ${log()}`));
    });
    server.on('exit', () => reject(new Error(`Xvfb ended before it named its display: ${log()}`)));
  });
}

function screenShot(display) {
  const big = { maxBuffer: 1 << 28 };
  const xwd = execFileSync('xwd', ['-root', '-silent', '-display', display], big);
  return PNG.sync.read(execFileSync('convert', ['xwd:-', 'png:-'], { input: xwd, ...big }));
}

function samePixels(a, b) {
  return a.data.equals(b.data);
}

// The screen once two reads half a second apart are the same, not all black and, after input,
// no longer the picture before it (before): the input has been drawn. On a busy machine the
// program's first frame took over 30 s once (2 cores, load 40); the bound is 120 s. A demo that
// has ended fails at once, with what it printed.
async function settledShot(display, demo, before = null) {
  let last = screenShot(display);
  for (let tries = 0; tries < 240; ++tries) {
    await sleep(500);
    if (demo.exitCode !== null || demo.signalCode !== null)
      throw new Error(`the Linux demo ended (${demo.exitCode ?? demo.signalCode}) before it ` +
        `drew a settled picture; it printed: ${demo.printed}; ${demo.server.log()}`);
    const shot = screenShot(display);
    if (samePixels(shot, last) && shot.data.some((value, i) => i % 4 !== 3 && value !== 0) &&
        !(before && samePixels(shot, before)))
      return shot;
    last = shot;
  }
  throw new Error(`the Linux demo drew no settled picture; it printed: ${demo.printed}; ` +
    demo.server.log());
}

// Runs the program, takes its settled picture, then for each input (which sends input through
// xdotool(args)) the settled picture that input changed it to; ends it with Esc. Resolves to the
// pictures.
async function linuxPictures(program, dataFolder, width, height, inputs) {
  const server = await startXServer(width, height);
  const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'earth-demo-linux-'));
  fs.symlinkSync(dataFolder, path.join(workDir, 'data'));
  const env = { ...process.env, DISPLAY: server.display };
  const demo = spawn(program, [], { cwd: workDir, env, stdio: ['ignore', 'pipe', 'pipe'] });
  demo.printed = '';
  demo.server = server;
  demo.stdout.on('data', chunk => demo.printed += chunk);
  demo.stderr.on('data', chunk => demo.printed += chunk);
  const xdotool = args => execFileSync('xdotool', args, { env });
  try {
    const shots = [await settledShot(server.display, demo)];
    for (const input of inputs) {
      input(xdotool);
      shots.push(await settledShot(server.display, demo, shots[shots.length - 1]));
    }
    xdotool(['key', 'Escape']);
    return shots;
  } finally {
    demo.kill();
    server.stop();
    fs.rmSync(workDir, { recursive: true, force: true });
  }
}

module.exports = { linuxPictures, startXServer };
