#!/usr/bin/env bash
# The page's frames a second during a bet-max win at 1080 x 2400 in headless Chromium, beside a page that
# draws one full-screen textured quad a frame in the same browser (tests/web/frame_rate_checks.js), with
# the rest of the browser test's measurements (sizes, the load on a slow link). Needs a web build.
#   bench/page_figures.sh [BUILD_DIR]      (default build/test: its quorvex, qv-promo-server and
#                                           qv-games-server, without which the page's games calls fail)
# QV_LINK_RUNS loads a link (default 5) give the medians.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
exec node --experimental-websocket tests/web/browser_test.js --quorvex "$build/bin/quorvex" \
    --promo-server "$build/tools/promo-server/qv-promo-server" --games-server "$build/server/qv-games-server" --measure
