// The browser build as a phone player gets it: over throttled networks,
// through a failed download, offline, sideways, and at 1x, 2x and 3x
// screens. Debian's Chromium, headless, WebGL 2 on SwiftShader, through
// playwright-core.
//
// - Network emulation (Chromium's own, phone view at 3x, gzip as the local
//   server sends it): when the first lobby frame ran, taken from the page's
//   own clock (performance.now() at that frame, `lobbyShownAt`), and when the
//   last file the lobby needs had arrived (the page's resource timeline).
//   The network's part (the page's request to its last byte, then the first
//   file's request to the last file's last byte) is held to the figures (1.0 s
//   at 9 Mbit/s, 3 s at 1.6 Mbit/s); the lobby frame also waits for the CPU
//   to start the page, compile and start the game, which on a loaded machine
//   says nothing of the build, so it must only come within a generous bound.
//   `--strict` holds the lobby frame itself to the figures (run it on a
//   quiet machine: node tests/web/loading_test.mjs --strict --only network).
// - A download that fails (the code refused, then the data hanging) shows
//   its message in the browser's language, and its button recovers.
// - A second visit with the network gone plays, from the service worker;
//   a new build replaces the old one and its cache.
// - A phone held sideways is asked to turn, and the game waits meanwhile.
// - Frame pacing at 1x, 2x and 3x, as drawn (capped and adapted) and at
//   the full device ratio, printed.
//
// Usage: node tests/web/loading_test.mjs [--site DIR] [--strict] [--only PART,...]
//   parts: network, failure, offline, sideways, pacing
import { existsSync } from 'node:fs';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { checks, kHang, launchBrowser, option, root, tapAt } from './harness.mjs';
import { serve } from '../../web/serve.mjs';

const args = process.argv.slice(2);
const site = path.resolve(option('--site', path.join(root, 'build', 'web', 'site')));
const strict = args.includes('--strict');
const only = option('--only', '').split(',').filter(Boolean);
const runs = (part) => !only.length || only.includes(part);

const checked = checks('loading test');
const { check, fatal } = checked;

// Waits are on the page's and the game's own state; the wall clock only
// bounds them, so that a hung page fails instead of hanging.
const state = (page) => page.evaluate(() => window.brimletState && window.brimletState()).catch(() => null);
async function poll(page, test, read = state) {
  const until = Date.now() + kHang;
  let last = null;
  while (Date.now() < until) {
    last = await read(page);
    if (last && test(last)) return { ok: true, last };
    await page.waitForTimeout(25);  // how often to look, not how long to wait
  }
  return { ok: false, last };
}
async function waitFor(page, what, test, read = state) {
  const { ok, last } = await poll(page, test, read);
  if (!ok) throw new Error(`timed out waiting for ${what}; last ${JSON.stringify(last)}`);
  return last;
}
const lobby = (page, what = 'the lobby') => waitFor(page, what, (s) => s.loaded && s.screen === 'Lobby');
async function gameTime(page, seconds) {
  const from = (await state(page)).time;
  return waitFor(page, `${seconds} s of game time`, (s) => s.time >= from + seconds);
}
// Starts a run from the lobby, puts the hint away and hops once into the
// lane of the next tile: the game plays.
async function playOneHop(page) {
  await gameTime(page, 0.8);
  for (let i = 0; i < 8; ++i) {
    const s = await state(page);
    if (s.screen === 'Game') break;
    await tapAt(page, 0.5, 0.4);
    await poll(page, (x) => x.screen === 'Game' || x.time >= s.time + 2);
  }
  let s = await waitFor(page, 'the run', (x) => x.screen === 'Game');
  for (let i = 0; i < 8 && s.hint; ++i) {
    await gameTime(page, 0.6);
    await tapAt(page, 0.25, 0.62);
    s = (await poll(page, (x) => !x.hint || x.time >= s.time + 2)).last;
  }
  await gameTime(page, 0.3);
  // A tap the page never passed on (seen once on a loaded machine, right
  // after an offline reload) is tapped again after two seconds of game time;
  // the tap that hops must make exactly one hop.
  for (let i = 0; i < 4; ++i) {
    const before = await waitFor(page, 'the character to stand', (x) => x.player === 'Stop');
    await tapAt(page, before.nextLane === 'Left' ? 0.25 : 0.75, 0.62);
    const { last: after } = await poll(page, (x) => x.hops > before.hops || x.player === 'Fall' ||
                                                   x.time >= before.time + 2);
    if (after && (after.hops > before.hops || after.player === 'Fall')) {
      if (i > 0) console.log(`     (the hop came on tap ${i + 1})`);
      return after.hops === before.hops + 1 && after.player !== 'Fall';
    }
  }
  throw new Error('timed out waiting for a hop: four taps made none');
}

if (!existsSync(path.join(site, 'sw.js')) || !existsSync(path.join(site, 'brimlet.wasm'))) {
  fatal(`no browser build in ${site}: build it with cmake --preset web && cmake --build --preset web`);
}
const browser = await launchBrowser(fatal);
const phone = (scale = 3, extra = {}) => ({
  viewport: { width: 390, height: 844 }, deviceScaleFactor: scale, hasTouch: true, isMobile: true, locale: 'en-US',
  ...extra,
});
const server = await serve(site);
// The issue's figures are for gzip; a host with brotli does better.
const gzipServer = await serve(site, 0, { only: ['gzip'] });
const gzipAddress = `http://127.0.0.1:${gzipServer.address().port}/`;
const address = `http://127.0.0.1:${server.address().port}/`;
console.log(`loading test: ${address} in ${browser.version()}${strict ? ' (strict)' : ''}`);

async function withPage(options, body) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
  try {
    return await body(page, context, lines);
  } finally {
    await context.close();
  }
}

try {
  // --- Throttled networks ---------------------------------------------------------
  if (runs('network')) {
    const profiles = [
      { name: '9 Mbit/s', bits: 9e6, latency: 40, download: 1000, lobbyBound: 10000 },
      { name: '1.6 Mbit/s', bits: 1.6e6, latency: 150, download: 3000, lobbyBound: 15000 },
    ];
    for (const net of profiles) {
      await withPage(phone(3), async (page, context) => {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
          offline: false, latency: net.latency, downloadThroughput: net.bits / 8, uploadThroughput: 750000 / 8,
        });
        const encodings = new Set();
        page.on('response', (r) => { if (/\.(wasm|data)/.test(r.url())) encodings.add(r.headers()['content-encoding']); });
        await page.goto(`${gzipAddress}?seed=3`);
        const shown = await lobby(page);
        const timeline = await page.evaluate(() => {
          const first = brimletBuild.first.map((f) => f.path);
          const entries = performance.getEntriesByType('resource').filter((e) =>
            first.some((p) => new URL(e.name).pathname.endsWith('/' + p)));
          const nav = performance.getEntriesByType('navigation')[0];
          return {
            files: entries.length, wanted: first.length, encoded: entries.every((e) =>
              !/\.(js|wasm|data)$/.test(new URL(e.name).pathname) || e.encodedBodySize < e.decodedBodySize),
            downloaded: Math.max(nav.responseEnd, ...entries.map((e) => e.responseEnd)),
            // From the page's first byte asked to the lobby's last byte in,
            // less the time the page took to start its downloads (CPU time).
            transfer: nav.responseEnd - nav.requestStart + Math.max(...entries.map((e) => e.responseEnd)) -
                      Math.min(...entries.map((e) => e.fetchStart)),
            bytes: entries.reduce((sum, e) => sum + e.transferSize, 0),
            started: brimletLoader.timeline.started, runtime: brimletLoader.timeline.runtime,
          };
        });
        console.log(`     ${net.name}, ${net.latency} ms: first lobby frame at ${shown.lobbyShownAt.toFixed(0)} ms, ` +
                    `the page and the lobby's ${timeline.files} files (${timeline.bytes} bytes sent) in by ` +
                    `${timeline.downloaded.toFixed(0)} ms, ${timeline.transfer.toFixed(0)} ms of it on the network; ` +
                    `the game's script ran at ${timeline.started.toFixed(0)} ms, its runtime was ready at ` +
                    `${timeline.runtime.toFixed(0)} ms`);
        check(timeline.files === timeline.wanted && timeline.encoded && [...encodings].join() === 'gzip',
              `${net.name}: the lobby's files all came, gzipped (${timeline.files} of ${timeline.wanted}, ` +
              `${[...encodings].join()})`);
        check(timeline.transfer <= net.download,
              `${net.name}: what the lobby needs takes the network at most ${net.download} ms ` +
              `(${timeline.transfer.toFixed(0)} ms)`);
        const bound = strict ? net.download : net.lobbyBound;
        check(shown.lobbyShownAt <= bound,
              `${net.name}: the lobby shows within ${bound} ms${strict ? '' : ' (a bound for a loaded machine)'} ` +
              `(${shown.lobbyShownAt.toFixed(0)} ms)`);
        check(!shown.musicLoaded || shown.lobbyShownAt > timeline.downloaded,
              `${net.name}: the lobby did not wait for the music (music ${shown.musicLoaded ? 'in' : 'still coming'})`);
        const music = await poll(page, (s) => s.musicPlaying);
        check(music.ok, `${net.name}: the music arrives later and plays`);
      });
    }
  }

  // --- A failed download ------------------------------------------------------------
  if (runs('failure')) {
    // Refused: every attempt at the code fails until the network is back.
    await withPage(phone(2, { locale: 'ko-KR' }), async (page, context, lines) => {
      let refusing = true, asked = 0;
      await context.route(/brimlet\.wasm/, (route) => {
        asked++;
        return refusing ? route.abort('connectionfailed') : route.continue();
      });
      await page.goto(address);
      const problem = await waitFor(page, 'the download message', (p) => p.shown, () => page.evaluate(() => ({
        shown: document.body.classList.contains('brimlet-download-problem') &&
               getComputedStyle(document.getElementById('download-problem')).display !== 'none',
        text: document.querySelector('#download-problem p').textContent,
        button: document.querySelector('#download-problem button').textContent,
      })));
      check(/brimlet\.wasm/.test(problem.text) && /내려받지 못했습니다/.test(problem.text) && problem.button === '다시 시도',
            `a refused download is said in Korean, with a retry button, after ${asked} attempts ` +
            `(${JSON.stringify(problem.text)}, ${JSON.stringify(problem.button)})`);
      check(lines.some((l) => l.includes('cannot download brimlet.wasm')), 'and named on the console');
      refusing = false;
      await page.locator('#download-problem button').tap();
      const back = await lobby(page, 'the lobby after retrying');
      check(back.language === 'Korean', 'the retry recovers: the lobby shows');
    });
    // Hanging: the data never comes; the stall timeout (1 s here, ?stall=) gives up on it.
    await withPage(phone(2), async (page, context) => {
      let hanging = true;
      await context.route(/brimlet\.data/, (route) => (hanging ? undefined : route.continue()));
      await page.goto(`${address}?stall=1000`);
      const problem = await waitFor(page, 'the download message', (p) => p.shown, () => page.evaluate(() => ({
        shown: document.body.classList.contains('brimlet-download-problem'),
        text: document.querySelector('#download-problem p').textContent,
        button: document.querySelector('#download-problem button').textContent,
      })));
      check(/brimlet\.data/.test(problem.text) && /no data for 1 s/.test(problem.text) && problem.button === 'Try again',
            `a download that hangs times out and says so (${JSON.stringify(problem.text)})`);
      hanging = false;
      await page.locator('#download-problem button').tap();
      const back = await lobby(page, 'the lobby after retrying');
      check(back.loaded && back.screen === 'Lobby', 'and its retry recovers: the lobby shows');
    });
    // Damaged: the effects come whole but not as built (every attempt, past
    // the caches too, until the host is mended); the check against the
    // build's SHA-256 turns that into a failed download, and its retry recovers.
    // The game starts from its code and data meanwhile (the effects come
    // while it starts), but is never given the damaged file, and holds its
    // lobby until the build's file is in.
    await withPage(phone(2), async (page, context, lines) => {
      const good = await readFile(path.join(site, 'sounds', 'effects.ogg'));
      const bad = Buffer.from(good);
      for (let i = 1000; i < 1064; ++i) bad[i] ^= 0x5a;
      let damaging = true, asked = 0;
      await context.route(/effects\.ogg/, (route) => {
        asked++;
        return damaging ? route.fulfill({ status: 200, contentType: 'audio/ogg', body: bad }) : route.continue();
      });
      await page.goto(address);
      const problem = await waitFor(page, 'the download message', (p) => p.shown, () => page.evaluate(() => ({
        shown: document.body.classList.contains('brimlet-download-problem'),
        text: document.querySelector('#download-problem p').textContent,
        handed: !!(window.brimletPage && brimletPage.effectsIn),
        lobby: !!(window.brimletState && brimletState() && brimletState().loaded),
        fresh: !!brimletLoader.fresh['sounds/effects.ogg'],
      })));
      check(/sounds\/effects\.ogg/.test(problem.text) && /arrived damaged/.test(problem.text) && !problem.handed &&
            !problem.lobby,
            `a file that is not the build's fails its check, after ${asked} attempts, is never handed to the game, ` +
            `and the lobby waits (${JSON.stringify(problem.text)})`);
      const from = (await state(page)).frames;
      const held = await waitFor(page, '30 frames of the game waiting', (x) => x.frames >= from + 30);
      check(!held.loaded && held.lobbyShownAt < 0, 'thirty frames on, the game still waits behind its splash');
      check(lines.some((l) => l.includes('cannot download sounds/effects.ogg')), 'and it is named on the console');
      check(problem.fresh, 'from then on it is asked for past the caches');
      damaging = false;
      await page.locator('#download-problem button').tap();
      const back = await lobby(page, 'the lobby after retrying');
      check(back.loaded && back.screen === 'Lobby', 'the retry brings the build\'s file: the lobby shows');
      const digest = await page.evaluate(async () => {
        const f = brimletBuild.first.find((x) => x.path === 'brimlet.wasm');
        const bytes = new Uint8Array(await (await fetch(f.path + '?v=' + brimletBuild.version)).arrayBuffer());
        return { want: f.sha256, got: await brimletLoader.sha256(bytes) };
      });
      check(digest.got === digest.want, `the loader's SHA-256 is the build's (${digest.got})`);
    });
  }

  // --- Offline ------------------------------------------------------------------------
  if (runs('offline')) {
    const own = await serve(site);
    const ownAddress = `http://127.0.0.1:${own.address().port}/`;
    await withPage(phone(2), async (page, context, lines) => {
      await page.goto(`${ownAddress}?seed=3`);
      await lobby(page);
      // Kept once everything, the music too, has come.
      const kept = await waitFor(page, 'the service worker', (k) => k.controlled && k.cached > 0, () => page.evaluate(
        async () => ({
          controlled: !!navigator.serviceWorker.controller,
          cached: (await Promise.all((await caches.keys()).map(async (k) => (await (await caches.open(k)).keys()).length)))
            .reduce((a, b) => a + b, 0),
          caches: await caches.keys(),
        })));
      check(kept.caches.length === 1 && kept.caches[0] === `brimlet-${await page.evaluate(() => brimletBuild.version)}`,
            `the service worker keeps ${kept.cached} files in this build's cache (${kept.caches.join(', ')})`);
      // The network goes: the server stops and the browser is offline.
      await new Promise((resolve) => own.close(resolve));
      own.closeAllConnections?.();
      await context.setOffline(true);
      await page.reload();
      const second = await lobby(page, 'the lobby offline');
      check(second.loaded, 'a second visit with the network off starts');
      check(await playOneHop(page), 'and plays: a tap is a hop');
      const music = await poll(page, (s) => s.musicPlaying);
      check(music.ok, 'with its music, from the cache');
      check(!lines.some((l) => l.startsWith('page error')), 'without a page error');
    });
  }

  // --- A new build ------------------------------------------------------------------
  // The same site as a new build (its version changed in the page and the
  // worker): once no page of the old build is open, the next visit is the
  // new build's, and only its cache is left.
  if (runs('offline')) {
    const copy = await mkdtemp(path.join(tmpdir(), 'brimlet-site-'));
    await cp(site, copy, { recursive: true });
    const own = await serve(copy);
    const ownAddress = `http://127.0.0.1:${own.address().port}/`;
    const context = await browser.newContext(phone(1));
    try {
      const first = await context.newPage();
      await first.goto(ownAddress);
      await lobby(first);
      const old = await waitFor(first, 'the service worker', (k) => k.controlled && k.caches.length === 1,
        () => first.evaluate(async () => ({ controlled: !!navigator.serviceWorker.controller, caches: await caches.keys(),
                                            version: brimletBuild.version })));
      const next = 'a1b2c3d4e5f6';
      for (const file of ['index.html', 'sw.js']) {
        const text = await readFile(path.join(copy, file), 'utf8');
        await writeFile(path.join(copy, file), text.split(old.version).join(next));
        await rm(path.join(copy, file + '.gz'), { force: true });
        await rm(path.join(copy, file + '.br'), { force: true });
      }
      await first.close();
      // The new worker installs beside the old one and takes over once the
      // old build's last page is gone: the visit after that is the new build.
      let version = null, left = [];
      for (let visit = 0; visit < 6 && version !== next; ++visit) {
        const page = await context.newPage();
        await page.goto(ownAddress);
        await waitFor(page, 'the page\'s loader', (x) => x.version, () => page.evaluate(() => ({
          version: window.brimletBuild && brimletBuild.version })));
        // Browsers look for a new worker after a visit on their own time; the test asks at once.
        await page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          if (r) await r.update().catch(() => {});
        });
        const seen = await waitFor(page, 'a worker', (x) => x.ready, () => page.evaluate(async () => {
          const r = await navigator.serviceWorker.getRegistration();
          return { ready: !!r && !r.installing, version: brimletBuild.version, caches: await caches.keys() };
        }));
        version = seen.version;
        left = seen.caches;
        if (version === next) await lobby(page, 'the new build\'s lobby');
        await page.close();
      }
      check(version === next && left.length === 1 && left[0] === `brimlet-${next}`,
            `a new build replaces the old one: build ${version} runs, caches left: ${left.join(', ')}`);
    } finally {
      await context.close();
      own.close();
      await rm(copy, { recursive: true, force: true });
    }
  }

  // --- Sideways ------------------------------------------------------------------------
  if (runs('sideways')) {
    await withPage({ ...phone(3), viewport: { width: 844, height: 390 } }, async (page) => {
      await page.goto(`${address}?seed=3`);
      await waitFor(page, 'the game to start', (s) => s.frames > 0);
      const turned = await waitFor(page, 'the game to wait', (s) => s.paused);
      const prompt = await page.evaluate(() => ({
        shown: getComputedStyle(document.getElementById('turn')).display !== 'none',
        text: document.getElementById('turn-text').textContent,
      }));
      check(prompt.shown && /Turn your phone upright/.test(prompt.text) && turned.paused,
            `a phone held sideways is asked to turn, and the game waits (${JSON.stringify(prompt.text)})`);
      await page.setViewportSize({ width: 390, height: 844 });
      const upright = await waitFor(page, 'the game to go on', (s) => !s.paused);
      const gone = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display === 'none');
      check(gone && !upright.paused, 'turned upright, the prompt goes and the game goes on');
      await lobby(page);
    });
  }

  // --- Frame pacing ----------------------------------------------------------------------
  if (runs('pacing')) {
    // The browser's frame intervals over `count` frames, taken in the page.
    const pace = (page, count) => page.evaluate((n) => new Promise((resolve) => {
      const times = [];
      const tick = (t) => {
        times.push(t);
        if (times.length > n) {
          const gaps = times.slice(1).map((x, i) => x - times[i]).sort((a, b) => a - b);
          const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
          resolve({ fps: 1000 / mean, p95: gaps[Math.floor(gaps.length * 0.95)] });
        } else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    }), count);
    for (const scale of [1, 2, 3]) {
      for (const pinned of [false, true]) {
        await withPage(phone(scale), async (page) => {
          await page.goto(`${address}?seed=3${pinned ? `&ratio=${scale}` : ''}`);
          const s = await lobby(page);
          // Settled: the adapting ratio has had frames to judge (a pinned one has nothing to settle).
          await waitFor(page, 'frames to settle', (x) => x.frames >= s.frames + (pinned ? 10 : 90));
          const p = await pace(page, 45);
          const now = await state(page);
          const cssW = Math.min(390, Math.round(844 * 720 / 1280));
          console.log(`     pacing at ${scale}x, ${pinned ? 'full ratio ' : 'as drawn   '}: ${p.fps.toFixed(1)} fps, ` +
                      `95% of frames within ${p.p95.toFixed(1)} ms, drawing ${now.drawRatio.toFixed(2)} px a CSS px ` +
                      `(${now.width}x${now.height})`);
          if (!pinned) {
            check(now.drawRatio >= 1 && now.drawRatio <= Math.min(scale, 2) &&
                  now.width === Math.round(cssW * now.drawRatio) && now.height === Math.round(844 * now.drawRatio),
                  `at ${scale}x the drawing ratio stays between 1 and the cap (${now.drawRatio})`);
          }
        });
      }
    }
  }
} catch (e) {
  check(false, e.stack || e.message);
} finally {
  await browser.close();
  server.close();
  gzipServer.close();
}
if (checked.failures) fatal(`${checked.failures} check(s) failed`);
console.log('loading test: all checks passed');
