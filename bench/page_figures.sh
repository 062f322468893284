#!/usr/bin/env bash
# The page's figures. First the browser test's measurements (sizes, the frames a second during a
# bet-max win at 1080 x 2400 in headless Chromium beside a page that draws one full-screen textured
# quad a frame, tests/web/frame_rate_checks.js); then how it loads (bench/page_load_figures.js): the
# first frame on emulated links, slow 4G with the CPU four times slower among them, and Lighthouse's
# mobile performance with its total blocking time and the long tasks, medians of PAGE_RUNS (7) runs.
# Needs a web build; Lighthouse where it is installed (npm install --prefix build/lighthouse
# lighthouse@12.2.3), else its part is skipped.
#   bench/page_figures.sh [BUILD_DIR]      (default build/test: its quorvex, qv-promo-server and
#                                           qv-games-server, without which the page's games calls fail)
#   PAGE_FIGURES=load bench/page_figures.sh    (the load figures alone)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
status=0
if [ "${PAGE_FIGURES:-all}" != load ]; then
    node --experimental-websocket tests/web/browser_test.js --quorvex "$build/bin/quorvex" \
        --promo-server "$build/tools/promo-server/qv-promo-server" \
        --games-server "$build/server/qv-games-server" --measure || status=$?
fi
node --experimental-websocket bench/page_load_figures.js --runs "${PAGE_RUNS:-7}" || status=$?
exit "$status"
