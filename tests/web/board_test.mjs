// A run played in the browser build verifies on the native board service.
//
// Starts brimlet-board (the native build's) on 127.0.0.1 serving the browser
// build from the same address, so the page and the board share an origin;
// opens the page in Debian's Chromium (playwright-core), plays a short run
// with taps (a few hops, then a fall), banks it, and waits until the page's
// outbox has sent it: the board then lists it, accepted after the service
// played it again, with the score the browser showed; the page's storage
// keeps the device's registration and no run left to send. The leaderboard
// screen then shows the board with the run on it.
//
// Usage: node tests/web/board_test.mjs [--site DIR] [--board PROGRAM] [--out DIR]
//   BRIMLET_CHROMIUM names the browser (default: chromium on PATH).
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { spawn } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { checks, kHang, launchBrowser, option, pressWidget, root, tapAt } from './harness.mjs';

const site = path.resolve(option('--site', path.join(root, 'build', 'web', 'site')));
const boardProgram = path.resolve(option('--board', path.join(root, 'build', 'default', 'brimlet-board')));
const out = path.resolve(option('--out', path.join(root, 'build', 'web', 'test-output')));

const checked = checks('board test');
const { check, fatal } = checked;

// Every wait waits on the game or the board; the wall clock only bounds a
// wait, so that a hung page fails instead of hanging.
const state = (page) => page.evaluate(() => window.brimletState && window.brimletState());
async function poll(test, timeoutMs = kHang, everyMs = 25) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await test.read();
    if (last && test.done(last)) return { ok: true, last };
    await new Promise((r) => setTimeout(r, everyMs));  // how often to look, not how long to wait
  }
  return { ok: false, last };
}
async function waitFor(page, what, done) {
  const { ok, last } = await poll({ read: () => state(page), done });
  if (!ok) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  return last;
}
const gameTime = async (page, seconds) => {
  const from = (await state(page)).time;
  return waitFor(page, `${seconds} s of game time`, (s) => s.time >= from + seconds);
};
const laneX = (lane) => (lane === 'Left' ? 0.25 : 0.75);
// Presses until the screen changes: a screen may take no input while it comes in.
async function pressFromTo(page, from, to, press) {
  for (let attempt = 0; attempt < 8; ++attempt) {
    const s = await state(page);
    if (s.screen === to) return s;
    if (s.screen === from) await press();
    const { ok, last } = await poll({ read: () => state(page), done: (x) => x.screen === to || x.time >= s.time + 2 });
    if (ok && last.screen === to) return last;
  }
  throw new Error(`no ${to} screen after pressing on the ${from} screen 8 times`);
}

// --- The board ----------------------------------------------------------------
if (!existsSync(path.join(site, 'index.html'))) fatal(`no browser build in ${site}`);
if (!existsSync(boardProgram)) fatal(`no ${boardProgram}: build the default preset's brimlet-board target`);
await mkdir(out, { recursive: true });
const data = await mkdtemp(path.join(os.tmpdir(), 'brimlet-board-web-'));
const board = spawn(boardProgram, ['--port', '0', '--data', data, '--site', site, '--verifiers', '1'],
                    { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve, reject) => {
  let text = '';
  board.stdout.on('data', (chunk) => {
    text += chunk;
    const m = /listening on (http:\/\/[^/\s]+)\//.exec(text);
    if (m) resolve(m[1]);
  });
  board.on('exit', (code) => reject(new Error(`brimlet-board ended (${code}) before it listened: ${text}`)));
});
const api = async (p) => (await fetch(`${address}${p}`)).json();

const browser = await launchBrowser(fatal);
const context = await browser.newContext({
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true, locale: 'en-US',
});
const page = await context.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
page.on('pageerror', (e) => consoleLines.push(`page error: ${e.message}`));
try {
  console.log(`board test: ${address} (brimlet-board serving the page) in ${browser.version()}`);
  const started = Date.now();
  const health = await api('/api/v1/health');
  check(health.ok && health.content.length === 64, 'the board answers on the page\'s own address');
  await page.goto(`${address}/?seed=3`);
  await waitFor(page, 'the lobby', (s) => s.loaded && s.screen === 'Lobby');
  await gameTime(page, 0.8);
  await pressFromTo(page, 'Lobby', 'Game', () => tapAt(page, 0.5, 0.4));
  // A few hops the right way, then one the wrong way.
  for (let hops = 0; hops < 4;) {
    const s = await waitFor(page, 'the character to stand', (x) => (x.player === 'Stop' && !x.hint) || x.screen === 'Result' || x.hint);
    if (s.screen === 'Result') break;
    if (s.hint) {
      await gameTime(page, 0.6);
      await tapAt(page, 0.25, 0.62);
      await gameTime(page, 0.3);
      continue;
    }
    await tapAt(page, laneX(s.nextLane), 0.62);
    await waitFor(page, 'a hop', (x) => x.hops > s.hops || x.player === 'Fall' || x.screen === 'Result');
    hops = (await state(page)).hops;
  }
  const standing = await waitFor(page, 'the character to stand', (x) => x.player === 'Stop' || x.screen === 'Result');
  if (standing.screen !== 'Result') await tapAt(page, laneX(standing.nextLane === 'Left' ? 'Right' : 'Left'), 0.62);
  const result = await waitFor(page, 'the result screen', (x) => x.screen === 'Result');
  const score = result.score;
  await gameTime(page, 0.6);
  await pressFromTo(page, 'Result', 'Lobby', () => page.keyboard.press('Enter'));  // banks the run

  // The outbox sends it; the board plays it again before it lists it.
  // (Asked a few times a second: the board limits how often one address may ask.)
  const listed = await poll({ read: () => api('/api/v1/board?period=all&top=10'),
                              done: (b) => b.entries && b.entries.length > 0 }, 20000, 250);
  const entry = listed.last && listed.last.entries && listed.last.entries[0];
  // A refused run is kept aside in the page's storage with the board's reason.
  const refused = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.endsWith('.why'))
    .map((k) => localStorage.getItem(k).trim()));
  check(listed.ok && entry.score === score,
        `the run played in the browser was accepted by the native board, verified, score ${score} ` +
        `(${entry ? JSON.stringify(entry) : 'refused: ' + refused.join('; ')})`);
  const today = await api('/api/v1/board?period=today&top=10');
  check(today.entries.length === 1, 'it is on today\'s board too');
  const stored = await poll({
    read: () => page.evaluate(() => Object.keys(localStorage)),
    done: (keys) => !keys.some((k) => k.includes('/Outbox-') && k.endsWith('.brr')),
  }, 10000);
  check(stored.ok && stored.last.some((k) => k.endsWith('/BoardDevice.txt')),
        `the page keeps its registration and no run left to send (${stored.last && stored.last.join(', ')})`);

  // The leaderboard screen shows the board with the run on it.
  await pressWidget(page, 'Ranking', check, gameTime);
  const shown = await poll({
    read: () => page.evaluate(() => window.brimletWidget('YourRank')),
    done: (w) => w && w.shown && w.text === 'Your rank 1',
  }, 30000);
  check(shown.ok, `the leaderboard screen shows the player's rank from the board (${JSON.stringify(shown.last)})`);
  await writeFile(path.join(out, 'board.png'), await page.locator('#canvas').screenshot());
  console.log(`     ${Date.now() - started} ms of wall time`);
} catch (e) {
  checked.failures++;
  console.error(`board test: ${e.stack || e}`);
} finally {
  await writeFile(path.join(out, 'board-console.txt'), consoleLines.join('\n') + '\n');
  await browser.close();
  board.kill('SIGTERM');
  await new Promise((r) => board.once('exit', r));
  await rm(data, { recursive: true, force: true });
}
if (checked.failures > 0) {
  console.error(`board test: ${checked.failures} check(s) failed; the page's console is in ${path.relative(root, out)}/board-console.txt`);
  process.exit(1);
}
console.log('board test: all checks passed');
