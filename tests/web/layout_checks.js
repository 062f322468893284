// A page whose screen changes while it runs looks like a page loaded at the new size: a desktop window
// of 1280 x 800 narrowed to a phone's 412 x 915, and a phone of 412 x 915 turned to landscape and
// back, against pages loaded at 412 x 915 (DevTools' device metrics); the phone while turned, against
// one loaded in landscape. The game lays itself out anew on
// every change; the old behaviour kept the first layout in the new canvas (SPIN cut off, corner
// buttons off screen) or only rescaled it.
"use strict";
const path = require("path");
const {comparePictures} = require("./png.js");

// Both pages are drawn by the same browser from the same scene; a little room for the edges of the
// banner's text and the blinking free-credits button, nothing for a machine out of place.
const TOLERANCE = {differingShare: 0.005, meanDifference: 1};
const START_MS = 1800;   // the banner comes 1 s after a start and the machine then fits above it
const CHANGE_MS = 600;   // a change is laid out in the next frame; a few more for the picture to settle
const DESKTOP = {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false};
const NARROW = {width: 412, height: 915, deviceScaleFactor: 1, mobile: false};
const PHONE = {width: 412, height: 915, deviceScaleFactor: 2.625, mobile: true};
const TURNED = {...PHONE, width: 915, height: 412, screenOrientation: {type: "landscapePrimary", angle: 90}};
const UPRIGHT = {...PHONE, screenOrientation: {type: "portraitPrimary", angle: 0}};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Loads the page at the first of `metrics`, moves through the rest and returns the final picture and
// state.
async function pictureAfter(ctx, url, metrics, name) {
  const game = new ctx.GamePage(await ctx.Page.open(ctx.cdp));
  await game.setUp();
  await game.page.send("Emulation.setDeviceMetricsOverride", metrics[0]);
  await game.load(url);
  await sleep(START_MS);
  for (const m of metrics.slice(1)) {
    await game.page.send("Emulation.setDeviceMetricsOverride", m);
    await sleep(CHANGE_MS);
  }
  const picture = await game.screenshot(ctx.o.pictures ? path.join(ctx.o.pictures, `browser_${name}.png`) : null);
  const state = await game.state();
  await game.page.close();
  return {picture, state};
}

function matches(ctx, what, changed, fresh) {
  const d = comparePictures(changed.picture, fresh.picture);
  const sameMetrics = ["WIN_SIZE", "SAFE_SIZE", "SAFE_POSITION", "BANNER_HEIGHT"].every(
    (key) => JSON.stringify(changed.state[key]) === JSON.stringify(fresh.state[key]));
  ctx.check(what, sameMetrics && d.differingShare <= TOLERANCE.differingShare && d.meanDifference <= TOLERANCE.meanDifference,
            `${(100 * d.differingShare).toFixed(2)} % of pixels differ, mean ${d.meanDifference.toFixed(2)}; ` +
            `WIN_SIZE ${changed.state.WIN_SIZE} against ${fresh.state.WIN_SIZE}`);
}

module.exports = async function layoutChecks(ctx) {
  const url = ctx.base + `?seed=7&cross-url=${encodeURIComponent("https://127.0.0.1:9/cross/?title=morvane.qv")}`;
  const narrowed = await pictureAfter(ctx, url, [DESKTOP, NARROW], "narrowed_412x915");
  const narrow = await pictureAfter(ctx, url, [NARROW], "loaded_412x915");
  matches(ctx, "a page loaded at 1280 x 800 and narrowed to 412 x 915 looks like one loaded at 412 x 915", narrowed, narrow);
  const turned = await pictureAfter(ctx, url, [UPRIGHT, TURNED, UPRIGHT], "turned_and_back_412x915");
  const phone = await pictureAfter(ctx, url, [UPRIGHT], "phone_412x915");
  matches(ctx, "a phone turned to landscape and back looks like one never turned", turned, phone);
  const toLandscape = await pictureAfter(ctx, url, [UPRIGHT, TURNED], "turned_915x412");
  const landscape = await pictureAfter(ctx, url, [TURNED], "landscape_915x412");
  matches(ctx, "a phone turned to landscape looks like one loaded in landscape", toLandscape, landscape);
};
