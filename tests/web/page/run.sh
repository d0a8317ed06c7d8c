#!/usr/bin/env bash
# The page's tests: puppeteer-core from the pinned package-lock.json (no browser download), Debian's
# Chromium, the page in FOLDER (build-web/page unless told otherwise).
# Usage: tests/web/page/run.sh [FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WG_PAGE_DIR=$(cd "${1:-$here/../../../build-web/page}" && pwd)
[ -x /usr/bin/chromium ] || { echo "page tests: /usr/bin/chromium is missing (scripts/setup.sh installs it)" >&2; exit 1; }
cd "$here"
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >&2
fi
exec node --test --test-concurrency=1 page.test.js
