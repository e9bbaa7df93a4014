#!/usr/bin/env bash
# Builds the web page and runs its tests: headless Chromium driven by puppeteer-core (the
# version pinned in tests/web/package-lock.json) against the site served on loopback, its
# states and recordings compared with the native runner's.
# usage: tools/web_check.sh NATIVE_RUNNER
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:?usage: tools/web_check.sh NATIVE_RUNNER}")
bash tools/web.sh >/dev/null 2>&1 || { bash tools/web.sh; exit 1; }
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/page_test.mjs build-web/site "$native"
