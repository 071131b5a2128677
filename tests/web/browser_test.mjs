// The browser build in Debian's Chromium (headless, WebGL 2 through
// SwiftShader), driven by playwright-core.
//
// Serves the build on 127.0.0.1, loads it, waits for the splash to finish
// loading and the lobby to show, starts a run with a tap, hops with taps in
// each half and with a mouse click (one hop for each), falls, returns to the
// lobby, checks the banked gold, switches the sounds off, reloads and checks
// that gold and switches were kept; then two tabs on one profile (one saves,
// the other plays without saving and says so; with Web Locks and without).
// Screenshots of lobby, run and result go
// to the output folder and are checked not to be blank.
//
// Usage: node tests/web/browser_test.mjs [--site DIR] [--out DIR]
//   BRIMLET_CHROMIUM names the browser (default: chromium on PATH).
import { mkdir, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { checks, kHang, launchBrowser, option, pressWidget, root, tapAt } from './harness.mjs';
import { serve } from '../../web/serve.mjs';

const site = path.resolve(option('--site', path.join(root, 'build', 'web', 'site')));
const out = path.resolve(option('--out', path.join(root, 'build', 'web', 'test-output')));

const checked = checks('browser test');
const { check, fatal } = checked;

// --- Helpers on the page ----------------------------------------------------
// Every wait below waits on the game: its screens, its frames, its own time
// (`time`, seconds, which stops while the game is paused). None waits a
// length of wall-clock time: below 10 frames a second the game's time runs
// slower than the wall's (a frame counts at most 0.1 s), so a loaded machine
// would see the game behind. The wall clock only bounds a wait, so that a
// hung page fails instead of hanging; the bound is far beyond any machine.
const state = (page) => page.evaluate(() => window.brimletState && window.brimletState());

// Polls the state until `test` holds; gives the last state either way.
async function poll(page, test, timeoutMs = kHang) {
  const until = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < until) {
    last = await state(page);
    if (last && test(last)) return { ok: true, last };
    await page.waitForTimeout(25);  // how often to look, not how long to wait
  }
  return { ok: false, last };
}

async function waitFor(page, what, test, timeoutMs = kHang) {
  const { ok, last } = await poll(page, test, timeoutMs);
  if (!ok) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(last)}`);
  return last;
}

// Lets `seconds` of the game's own time pass, counted from `since` (a state
// read earlier) or from now: for what comes in or settles over game time.
async function gameTime(page, seconds, since = null) {
  const from = since ? since.time : (await state(page)).time;
  return waitFor(page, `${seconds} s of game time`, (s) => s.time >= from + seconds);
}

// Lets `count` of the browser's animation frames pass: the ticks the game's
// loop runs on, so a game that still ran would have run that many frames.
function animationFrames(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    const tick = () => (--n <= 0 ? resolve() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), count);
}

// Whether a screenshot shows a picture rather than one flat colour: decoded
// in the page, counted over a grid of samples.
async function pictureStats(page, png) {
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + base64;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    const pixels = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    let sum = 0, sumSquares = 0, n = 0;
    for (let y = 0; y < c.height; y += 4) {
      for (let x = 0; x < c.width; x += 4) {
        const i = (y * c.width + x) * 4;
        colours.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | (pixels[i + 2] >> 3));
        const l = 0.2126 * pixels[i] + 0.7152 * pixels[i + 1] + 0.0722 * pixels[i + 2];
        sum += l; sumSquares += l * l; n++;
      }
    }
    const mean = sum / n;
    return { width: c.width, height: c.height, colours: colours.size, spread: Math.sqrt(sumSquares / n - mean * mean) };
  }, png.toString('base64'));
}

async function shoot(page, name) {
  const png = await page.locator('#canvas').screenshot();
  const file = path.join(out, `${name}.png`);
  await writeFile(file, png);
  const stats = await pictureStats(page, png);
  check(stats.colours >= 40 && stats.spread >= 8,
        `${name} screenshot is a picture (${stats.width}x${stats.height}, ${stats.colours} colours, ` +
        `spread ${stats.spread.toFixed(1)}) -> ${path.relative(root, file)}`);
}

// A point in a half of the canvas, where the game's own bot taps, in page pixels.
async function lanePoint(page, lane) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + box.width * (lane === 'Left' ? 0.25 : 0.75), y: box.y + box.height * 0.62 };
}

// One press by touch or by mouse; returns the state once the hop it started
// is under way, after checking that it gave exactly one hop.
// `madeUp`: after the touch, the mouse press Chromium makes up for it, marked
// as such, once the hop is under way (so a press that got through would
// queue a second hop).
async function hop(page, lane, how, madeUp = false) {
  const before = await waitFor(page, 'the character to stand', (s) => s.player === 'Stop');
  const p = await lanePoint(page, lane);
  if (how === 'touch') await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
  const after = await waitFor(page, 'a hop', (s) => s.hops > before.hops || s.player === 'Fall');
  if (madeUp) {
    await page.evaluate(({ x, y }) => {
      const sourceCapabilities = new InputDeviceCapabilities({ firesTouchEvents: true });
      for (const type of ['mousedown', 'mouseup']) {
        document.getElementById('canvas').dispatchEvent(new MouseEvent(type, {
          bubbles: true, cancelable: true, clientX: x, clientY: y, button: 0, buttons: type === 'mousedown' ? 1 : 0,
          sourceCapabilities,
        }));
      }
    }, p);
  }
  // Any second press of the same tap would start another hop once this one
  // lands: a hop is over well within this much game time.
  const settled = await gameTime(page, 0.7, after);
  check(settled.hops === before.hops + 1,
        `a ${how} tap in the ${lane.toLowerCase()} half${madeUp ? ', with a made-up mouse press after it,' : ''} ` +
        `gives one hop (hops ${before.hops} -> ${settled.hops})`);
  return after;
}

// Presses until `done` holds: a screen may take no input while it comes in.
// Each press gets two seconds of game time to show; `press` runs only while
// `pending` holds, so no press lands on what comes next.
async function pressUntil(page, what, pending, done, press) {
  for (let attempt = 0; attempt < 8; ++attempt) {
    const s = await waitFor(page, 'the game', () => true);
    if (done(s)) return s;
    if (pending(s)) await press();
    const { ok, last } = await poll(page, (x) => done(x) || x.time >= s.time + 2);
    if (ok && done(last)) return last;
  }
  throw new Error(`no ${what} after pressing 8 times`);
}
const pressFromTo = (page, from, to, press) =>
  pressUntil(page, `${to} screen after pressing on the ${from} screen`, (s) => s.screen === from,
             (s) => s.screen === to, press);

async function startRun(page) {
  await gameTime(page, 0.8);  // the lobby settles in first
  return pressFromTo(page, 'Lobby', 'Game', () => tapAt(page, 0.5, 0.4));  // the course, off the interface
}

// A fresh hint takes no presses for half a second of game time.
async function dismissHint(page) {
  const s = await state(page);
  if (!s.hint) return;
  await gameTime(page, 0.6, s);
  await pressUntil(page, 'hint going away', (x) => x.hint, (x) => !x.hint, () => tapAt(page, 0.25, 0.62));
  await gameTime(page, 0.3);
}

// A hop into the lane without the tile (or an empty gauge, if that comes first).
async function fall(page) {
  const s = await waitFor(page, 'the character to stand', (x) => x.player === 'Stop' || x.screen === 'Result');
  if (s.screen !== 'Result') {
    const p = await lanePoint(page, s.nextLane === 'Left' ? 'Right' : 'Left');
    await page.touchscreen.tap(p.x, p.y);
  }
  return waitFor(page, 'the result screen', (x) => x.screen === 'Result');
}

// The result screen's Return banks the run and goes back to the lobby.
async function restart(page) {
  await gameTime(page, 0.6);
  return pressFromTo(page, 'Result', 'Lobby', () => page.keyboard.press('Enter'));
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    if (h) Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    else delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// --- The test -----------------------------------------------------------------
const kSeed = 3;
if (!existsSync(path.join(site, 'index.html')) || !existsSync(path.join(site, 'brimlet.wasm'))) {
  fatal(`no browser build in ${site}: build it with cmake --preset web && cmake --build --preset web`);
}
await mkdir(out, { recursive: true });
const server = await serve(site);
const address = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser(fatal);
const context = await browser.newContext({
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true, locale: 'en-US',
});
// The game's link leads outside; answer it here instead.
await context.route((url) => !url.href.startsWith('http://127.0.0.1'), (route) =>
  route.fulfill({ status: 200, contentType: 'text/html', body: '<title>outside</title>' }));
const page = await context.newPage();
const consoleLines = [];
page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
page.on("pageerror", (e) => consoleLines.push(`page error: ${e.message}\n${e.stack}`));
page.on('response', (r) => { if (r.status() >= 400) consoleLines.push(`error: ${r.status()} for ${r.url()}`); });

try {
  console.log(`browser test: ${address} in ${browser.version()}`);
  const started = Date.now();
  // A fixed course, so the run plays the same way every time.
  await page.goto(`${address}?seed=${kSeed}&ratio=2`);
  const splashLines = new Set();
  const lobby = await waitFor(page, 'the lobby', (s) => {
    if (s.splash) splashLines.add(s.splash);
    return s.loaded && s.screen === 'Lobby';
  });
  const percents = [...splashLines].map((l) => parseFloat(l.replace(/^Loading /, ''))).filter((v) => !isNaN(v));
  check(percents.length > 0 && percents.every((v, i) => i === 0 || v >= percents[i - 1]),
        `the splash counted up (${[...splashLines].join(', ')}) and the load finished`);
  console.log(`     first lobby frame ${lobby.lobbyShownAt.toFixed(0)} ms after navigation ` +
              `(${Date.now() - started} ms of wall time to see it)`);
  check(lobby.width === 780 && lobby.height === 1688,
        `the canvas draws at the ratio asked for (${lobby.width}x${lobby.height} for 390x844 at ?ratio=2)`);
  const fresh = lobby;
  check(fresh.gold === 0 && !fresh.musicOff && !fresh.effectsOff, 'a new player: no gold, sounds on');
  check(fresh.language === 'English', `an English browser gets English texts (${fresh.language})`);
  // Headless Chromium lets pages play sound at once; a phone's browser holds
  // it until a gesture. Hold it here as a phone would, to see the first press start it.
  await page.evaluate(() => Promise.all(brimletPage.audioContexts.map((c) => c.suspend())));
  check((await state(page)).audio === 'suspended', 'sound is held before the first press');
  await gameTime(page, 0.5);
  await shoot(page, 'lobby');

  // A tap off the interface (the course in the middle) starts a run; it is not a hop.
  const run = await startRun(page);
  check(run.hops === 0, 'the tap that starts the run is not a hop');
  // The browser starts the sound a moment after the press, on its own time.
  const sound = await poll(page, (x) => x.audio === 'running');
  check(sound.ok, `sound runs after the first press (${sound.last.audio})`);
  // The first run shows how to play; a tap puts the hint away, and is no hop either.
  check(run.hint, 'the first run shows the hint');
  await dismissHint(page);
  check((await state(page)).hops === 0, 'the tap that puts the hint away is not a hop');

  // Hops in the right lane, one per tap, in each half, by touch and by mouse.
  const seen = new Set();
  for (let i = 0; i < 8 && (seen.size < 2 || i < 3); ++i) {
    const now = await waitFor(page, 'the character to stand', (x) => x.player === 'Stop' || x.screen !== 'Game');
    if (now.screen !== 'Game') break;
    await hop(page, now.nextLane, i === 2 ? 'mouse' : 'touch', i === 1);
    seen.add(now.nextLane);
  }
  check(seen.size === 2, `hopped in both halves (${[...seen].join(', ')})`);
  const playing = await state(page);
  check(playing.score > 0, `landings score (${playing.score})`);
  const still = await page.evaluate(() => {
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.getElementById('canvas').dispatchEvent(menu);
    return { scroll: window.scrollX + window.scrollY, zoom: window.visualViewport ? window.visualViewport.scale : 1,
             menu: !menu.defaultPrevented };
  });
  check(still.scroll === 0 && still.zoom === 1 && !still.menu,
        `the page neither scrolls nor zooms under taps, nor shows a context menu (${JSON.stringify(still)})`);
  await shoot(page, 'run');

  const result = await fall(page);
  check(result.runGold > 0, `the run pays gold (${result.runGold})`);
  await gameTime(page, 0.8, result);
  await shoot(page, 'result');
  const banked = await restart(page);
  check(banked.gold === result.runGold, `the gold is banked (${banked.gold} = ${result.runGold})`);
  check(banked.best === result.score, `the best score is kept (${banked.best})`);

  // A hidden tab stops game time, like a minimised window.
  await setHidden(page, true);
  const away = await poll(page, (x) => x.paused && x.audio === 'suspended');
  check(away.ok, `a hidden tab pauses the game and its sound (${JSON.stringify(away.last)})`);
  // Ten frames later its time still stands.
  const awayFrames = away.last.frames;
  const stood = await poll(page, (x) => x.frames >= awayFrames + 10);
  check(stood.ok && stood.last.time === away.last.time,
        `the hidden game's time stands (${away.last.time} s, then ${stood.last.time} s)`);
  await setHidden(page, false);
  const back = await poll(page, (x) => !x.paused && x.audio === 'running');
  check(back.ok, `showing the tab again goes on, with sound (${JSON.stringify(back.last)})`);

  // Both sound switches off, through the options panel.
  await pressWidget(page, 'Options', check, gameTime);
  await gameTime(page, 0.7);
  await pressWidget(page, 'Music', check, gameTime);
  await gameTime(page, 0.3);
  await pressWidget(page, 'Sound', check, gameTime);
  const switched = await poll(page, (x) => x.musicOff && x.effectsOff);
  check(switched.ok, 'the options panel switches music and effects off');

  // A wide window: the game keeps its portrait shape in the middle.
  await page.setViewportSize({ width: 1280, height: 720 });
  const wide = await waitFor(page, 'the wide canvas', (x) => x.height === 1440);
  const wideBox = await page.locator('#canvas').boundingBox();
  check(wide.width === 810 && Math.abs(wideBox.x - (1280 - wideBox.width) / 2) < 1,
        `a wide window letterboxes the portrait canvas (${wide.width}x${wide.height} at x ${wideBox.x})`);
  await gameTime(page, 0.3, wide);
  await shoot(page, 'wide');
  await page.setViewportSize({ width: 390, height: 844 });
  await waitFor(page, 'the narrow canvas again', (x) => x.width === 780 && x.height === 1688);

  // The link asks first, then opens the page in a new tab.
  await pressWidget(page, 'Link', check, gameTime);
  await gameTime(page, 0.5);
  const popup = context.waitForEvent('page', { timeout: kHang });
  await pressWidget(page, 'OK', check, gameTime);
  const tab = await popup;
  await tab.waitForURL(/^https?:/, { timeout: kHang }).catch(() => {});
  check(tab.url() === 'https://example.com/brimlet', `the link opens its address in a new tab (${tab.url()})`);
  await tab.close();
  await gameTime(page, 0.5);

  const stored = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('brimlet-file:')));
  check(stored.includes('brimlet-file:/brimlet/store.txt'), `the profile is in localStorage (${stored.join(', ')})`);
  await page.reload();
  const reloaded = await waitFor(page, 'the lobby after the reload', (x) => x.loaded && x.screen === 'Lobby');
  check(reloaded.gold === banked.gold && reloaded.best === banked.best,
        `gold and best score survive a reload (${reloaded.gold}, ${reloaded.best})`);
  check(reloaded.musicOff && reloaded.effectsOff, 'the sound switches survive a reload');
  const keptNotice = await page.evaluate(() => window.brimletWidget('StorageNotice'));
  check(keptNotice && keptNotice.shown === false, 'a browser that keeps the progress shows no storage notice');

  // Leaving: Escape asks, OK quits, and the page says goodbye.
  await gameTime(page, 0.8, reloaded);
  await page.keyboard.press('Escape');
  await gameTime(page, 0.5);
  await pressWidget(page, 'OK', check, gameTime);
  await page.waitForFunction(() => document.body.classList.contains('brimlet-farewell'), null, { timeout: kHang })
    .catch(() => {});
  const farewell = await page.evaluate(() => ({
    shown: document.body.classList.contains('brimlet-farewell'),
    text: document.getElementById('farewell').innerText,
  }));
  const framesThen = (await state(page)).frames;
  await animationFrames(page, 20);  // a game still running would have run these
  check(farewell.shown && /Thanks for playing/.test(farewell.text) && (await state(page)).frames === framesThen,
        `quitting stops the game and thanks the player (${JSON.stringify(farewell.text)})`);
  await writeFile(path.join(out, 'farewell.png'), await page.screenshot());

  // A browser that keeps nothing: said once on the console, and the game goes on.
  const refusing = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, locale: 'ko-KR' });
  await refusing.addInitScript(() => {
    Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
  });
  const full = await refusing.newPage();
  const fullConsole = [];
  full.on('console', (m) => fullConsole.push(m.text()));
  full.on('pageerror', (e) => fullConsole.push(`page error: ${e.message}`));
  await full.goto(address);
  const korean = await waitFor(full, 'the lobby', (x) => x.loaded && x.screen === 'Lobby');
  check(korean.language === 'Korean', `a Korean browser gets Korean texts (${korean.language})`);
  await gameTime(full, 0.3, korean);
  // The lobby says so before the first run, in the texts' language.
  const notice = await full.evaluate(() => window.brimletWidget('StorageNotice'));
  check(notice && notice.shown === true, `a storage that keeps nothing is told in the lobby (${JSON.stringify(notice)})`);
  await shoot(full, 'lobby-korean');
  await startRun(full);
  await dismissHint(full);
  const fullResult = await fall(full);
  const fullBanked = await restart(full);
  const said = fullConsole.filter((l) => l.includes('does not keep the game'));
  check(said.length === 1 && !fullConsole.some((l) => l.startsWith('page error')),
        `a full storage is reported once (${said.length} times) and the game goes on`);
  check(fullBanked.gold === fullResult.runGold, `and keeps the gold in memory (${fullBanked.gold})`);
  await refusing.close();

  // Damaged files in the browser's storage: a profile with a NUL byte and
  // bytes that are not UTF-8, a leaderboard that is not one, and a key the
  // game never wrote. Each file comes back on its own (the stray key is
  // named and left alone, and not taken for a storage that keeps nothing);
  // the damaged ones are said on the console once, kept aside byte for
  // byte, and not found again after a reload; the game starts afresh.
  const damagedStore = 'brimlet-store 1\nGold=9999\n\u0000\u00ff\u00fe tail';
  const damagedBoard = 'not a leaderboard\n\u0000';
  const damagedContext = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true });
  await damagedContext.addInitScript(([store, board]) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    localStorage.setItem('brimlet-file:/brimlet/a-folder/stray.txt', 'a key the game never wrote');
    localStorage.setItem('brimlet-file:/brimlet/store.txt', store);
    localStorage.setItem('brimlet-file:/brimlet/leaderboard.txt', board);
  }, [damagedStore, damagedBoard]);
  const damaged = await damagedContext.newPage();
  const damagedConsole = [];
  damaged.on('console', (m) => damagedConsole.push(m.text()));
  await damaged.goto(address);
  const fresh2 = await waitFor(damaged, 'the lobby', (x) => x.loaded && x.screen === 'Lobby');
  const kept = await damaged.evaluate(() => ({
    store: localStorage.getItem('brimlet-file:/brimlet/store.txt.damaged-1'),
    board: localStorage.getItem('brimlet-file:/brimlet/leaderboard.txt.damaged-1'),
    boardLeft: localStorage.getItem('brimlet-file:/brimlet/leaderboard.txt'),
    stray: localStorage.getItem('brimlet-file:/brimlet/a-folder/stray.txt'),
  }));
  const damageSaid = () => damagedConsole.filter((l) => l.includes('is damaged'));
  check(fresh2.gold === 0 && kept.store === damagedStore && damageSaid().filter((l) => l.includes('store')).length === 1,
        `a damaged profile is reported once, kept aside byte for byte, and the game starts afresh (${JSON.stringify(kept.store)})`);
  check(kept.board === damagedBoard && kept.boardLeft === null &&
        damageSaid().filter((l) => l.includes('leaderboard')).length === 1,
        `a damaged leaderboard is reported once and moved aside in the storage too (${JSON.stringify(kept)})`);
  check(kept.stray !== null && damagedConsole.some((l) => l.includes('stray.txt')) &&
        !damagedConsole.some((l) => l.includes('does not keep the game')),
        'a stray key is named and left alone, and the other files come back all the same');
  const damagedNotice = await damaged.evaluate(() => window.brimletWidget('StorageNotice'));
  check(damagedNotice && damagedNotice.shown === false, 'damaged files are no storage that keeps nothing');
  const saidBefore = damageSaid().length;
  await damaged.reload();
  await waitFor(damaged, 'the lobby after the reload', (x) => x.loaded && x.screen === 'Lobby');
  check(damageSaid().length === saidBefore, `after a reload nothing is found damaged again (${damageSaid().length - saidBefore} more)`);
  await damagedContext.close();

  // Two tabs on one profile: the first holds it; the second plays without
  // saving, says so in its lobby and never writes the browser's storage;
  // once the first is closed, a reload of the second takes the profile over.
  const tabs = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, locale: 'en-US' });
  const first = await tabs.newPage();
  await first.goto(address);
  await waitFor(first, 'the first tab\'s lobby', (x) => x.loaded && x.screen === 'Lobby');
  await startRun(first);
  await dismissHint(first);
  await fall(first);
  const firstBanked = await restart(first);
  const profile = (p) => p.evaluate(() => Object.fromEntries(Object.keys(localStorage)
    .filter((k) => k.startsWith('brimlet-file:')).map((k) => [k, localStorage.getItem(k)])));
  const before = await profile(first);
  const second = await tabs.newPage();
  const secondConsole = [];
  second.on('console', (m) => secondConsole.push(m.text()));
  second.on('pageerror', (e) => secondConsole.push(`page error: ${e.message}`));
  await second.goto(address);
  const secondLobby = await waitFor(second, 'the second tab\'s lobby', (x) => x.loaded && x.screen === 'Lobby');
  check(secondLobby.heldElsewhere === true && secondLobby.gold === firstBanked.gold,
        `a second tab finds the profile held and plays from it (${secondLobby.heldElsewhere}, gold ${secondLobby.gold})`);
  await startRun(second);
  await dismissHint(second);
  const secondResult = await fall(second);
  const secondBanked = await restart(second);
  await gameTime(second, 0.3, secondBanked);
  const heldNotice = await second.evaluate(() => window.brimletWidget('StorageNotice'));
  check(heldNotice && heldNotice.shown === true && /open in another tab/.test(heldNotice.text),
        `its lobby says that it does not save (${JSON.stringify(heldNotice)})`);
  await shoot(second, 'lobby-second-tab');
  check(secondBanked.gold === firstBanked.gold + secondResult.runGold,
        `it banks the run in memory (${secondBanked.gold})`);
  const after = await profile(second);
  check(JSON.stringify(after) === JSON.stringify(before) && after['brimlet-file:/brimlet/store.txt'] !== undefined,
        'it leaves the profile and the leaderboard in the browser\'s storage as the first tab kept them');
  check(!secondConsole.some((l) => l.startsWith('page error') || l.includes('does not keep the game')),
        'and goes on without errors, not taking the held profile for a storage that keeps nothing');
  const firstNotice = await first.evaluate(() => window.brimletWidget('StorageNotice'));
  check(firstNotice && firstNotice.shown === false, 'the tab holding the profile shows no notice');
  // Closing the first tab frees the profile. Its files are taken away, so
  // that what the second tab keeps after its reload is seen to be new.
  await first.close();
  await second.evaluate(() => {
    localStorage.removeItem('brimlet-file:/brimlet/store.txt');
    localStorage.removeItem('brimlet-file:/brimlet/leaderboard.txt');
  });
  await second.reload();
  const takenOver = await waitFor(second, 'the second tab\'s lobby after the reload', (x) => x.loaded && x.screen === 'Lobby');
  check(takenOver.heldElsewhere === false, 'after the first tab closed, a reload of the second takes the profile over');
  await startRun(second);
  await dismissHint(second);
  await fall(second);
  const savedBanked = await restart(second);
  await gameTime(second, 0.3, savedBanked);
  const saved = await profile(second);
  const store = saved['brimlet-file:/brimlet/store.txt'] || '';
  const goldLine = /^Gold=(-?\d+)$/m.exec(store);
  check(store.startsWith('brimlet-store 1\n') && (savedBanked.gold === 0 ? !goldLine || goldLine[1] === '0'
                                                                         : goldLine && +goldLine[1] === savedBanked.gold),
        `and saves: its banked run is in the browser's storage (${JSON.stringify(store)})`);
  const takenNotice = await second.evaluate(() => window.brimletWidget('StorageNotice'));
  check(takenNotice && takenNotice.shown === false, 'and shows no notice');
  await tabs.close();

  // A browser without Web Locks: the heartbeat in localStorage stands in.
  const unlocked = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, locale: 'ko-KR' });
  await unlocked.addInitScript(() => {
    Object.defineProperty(Navigator.prototype, 'locks', { configurable: true, get: () => undefined });
  });
  const beating = await unlocked.newPage();
  await beating.goto(address);
  const beatingLobby = await waitFor(beating, 'the lobby without locks', (x) => x.loaded && x.screen === 'Lobby');
  const follower = await unlocked.newPage();
  await follower.goto(address);
  const followerLobby = await waitFor(follower, 'the second lobby without locks', (x) => x.loaded && x.screen === 'Lobby');
  await gameTime(follower, 0.3, followerLobby);
  const koreanNotice = await follower.evaluate(() => window.brimletWidget('StorageNotice'));
  check(beatingLobby.heldElsewhere === false && followerLobby.heldElsewhere === true &&
        koreanNotice && koreanNotice.shown && /다른 탭/.test(koreanNotice.text),
        `without Web Locks the heartbeat keeps the profile to the first tab, and the second says so in Korean (${JSON.stringify(koreanNotice)})`);
  await beating.close();  // it takes its beat away as it goes
  // The storage tells the other tab a moment later: wait until it has (the
  // wall clock only bounds the wait).
  const beatGone = () => follower.evaluate(() => !Object.keys(window.localStorage).some((k) => k.includes('holder:')));
  for (const until = Date.now() + kHang; !(await beatGone()) && Date.now() < until;) {
    await follower.waitForTimeout(25);  // how often to look, not how long to wait
  }
  await follower.reload();
  const followerAfter = await waitFor(follower, 'the lobby after the reload', (x) => x.loaded && x.screen === 'Lobby');
  check(followerAfter.heldElsewhere === false, 'and a reload after the first tab closed takes it over');
  await unlocked.close();
} catch (e) {
  check(false, e.message);
} finally {
  await writeFile(path.join(out, 'console.txt'), consoleLines.join('\n') + '\n');
  await browser.close();
  server.close();
}
const errors = consoleLines.filter((l) => l.startsWith('page error') || l.startsWith('error'));
for (const l of errors) console.log(`     console: ${l}`);
if (checked.failures) fatal(`${checked.failures} check(s) failed (page console in ${path.relative(root, out)}/console.txt)`);
console.log('browser test: all checks passed');
