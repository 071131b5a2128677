#!/usr/bin/env bash
# The browser build's checks: sets up what is missing (Debian packages, the
# pinned playwright-core from package-lock.json), builds the web preset,
# checks the download against its size budget and runs the browser tests in
# Chromium (the board test against the native brimlet-board, which it
# builds). Screenshots and the page's console go to build/web/test-output.
# Usage: tests/web/run.sh   (BRIMLET_JOBS: compile jobs at once, default all cores)
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs="$(scripts/jobs)"
scripts/deps web
if [ ! -f node_modules/playwright-core/package.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
web/size.sh
node tests/web/browser_test.mjs
node tests/web/loading_test.mjs
# A run played in the page verifies on the native board service, which serves the page.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target brimlet-board
node tests/web/board_test.mjs
