// What the browser tests share: where the project is, their command line,
// the checks they print a line each, and finding Debian's Chromium.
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
