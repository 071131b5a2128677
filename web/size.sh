#!/usr/bin/env bash
# The browser build's download: every file the site serves, counted as a web
# server sends it (the gzipped copy the build made, or the file itself where
# it does not compress), against the budgets: the whole download at most
# 1,000,000 bytes, the first playable frame (page, code, data, sound effects)
# at most 520,000. The build itself fails past either; this reports again.
# Exits 1 over budget.
# Usage: web/size.sh [SITE_DIR]   (default build/web/site)
set -euo pipefail
site="${1:-$(dirname "$0")/../build/web/site}"
exec node "$(dirname "$0")/site.mjs" report "$site"
