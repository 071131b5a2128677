// What the browser tests share: where the project is, their command line,
// the checks they print a line each, finding Debian's Chromium, and tapping
// the game's canvas.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The value after `name` among the test's arguments, or `fallback`.
export function option(name, fallback, args = process.argv.slice(2)) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

// One test's checks: `check` prints "ok" or "FAIL" with what was checked and
// counts the failures; `fatal` says why the test cannot go on, and stops it.
export function checks(testName) {
  const c = {
    failures: 0,
    check(ok, what) {
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
      if (!ok) c.failures++;
      return ok;
    },
    fatal(message) {
      console.error(`${testName}: ${message}`);
      process.exit(1);
    },
  };
  return c;
}

// BRIMLET_CHROMIUM, else the chromium on the PATH.
function findBrowser(fatal) {
  if (process.env.BRIMLET_CHROMIUM) return process.env.BRIMLET_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  return fatal('no Chromium found: install Debian\'s chromium or set BRIMLET_CHROMIUM');
}

// Headless Chromium drawing WebGL 2 in software (SwiftShader), as a machine
// without a GPU has it; without its sandbox when run as root.
export function launchBrowser(fatal) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findBrowser(fatal), headless: true, args });
}

// Milliseconds of wall time after which a wait on the page counts as hung:
// only a bound, far above what a loaded two-core machine takes; what a test
// waits for is the page's own state.
export const kHang = 120000;

// A tap at a fraction of the canvas (0..1 across and down).
export async function tapAt(page, fx, fy) {
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + box.width * fx, box.y + box.height * fy);
}

// A tap on the button whose object has this name, once it shows, after a
// little game time (`gameTime(page, seconds)`: it may still be coming in).
// `check` records whether it showed.
export async function pressWidget(page, name, check, gameTime) {
  let w = null;
  for (const until = Date.now() + kHang; Date.now() < until; await page.waitForTimeout(50)) {
    w = await page.evaluate((n) => window.brimletWidget(n), name);
    if (w && w.shown) break;
  }
  if (!check(w && w.shown, `the ${name} button shows`)) return;
  const s = await gameTime(page, 0.3);
  w = await page.evaluate((n) => window.brimletWidget(n), name);
  const box = await page.locator('#canvas').boundingBox();
  await page.touchscreen.tap(box.x + w.x * box.width / s.width, box.y + w.y * box.height / s.height);
}
