// The page's second package reaches the player: in a fresh browser context the page comes up, fetches
// quorvex-later.data after its first frame, and the free-credits screen, drawn with that package's
// popup art and fonts, then looks as the native program (which has every file from the start) draws it.
"use strict";
const {execFileSync} = require("child_process");
const fs = require("fs");
const path = require("path");
const {Page} = require("./cdp.js");
const {decodePng, comparePictures} = require("./png.js");

const PHONE = {width: 360, height: 800, deviceScaleFactor: 3, mobile: true};
const FREE = {x: -250, y: -400};  // the FREE button, in world units from the screen centre
const SETTLE_S = 1.5;
// Two rasterisers and the page's quantised pictures, as for the first frame, over a screen with more
// text and gradients, and reward timers that may be a second apart.
const TOLERANCE = {differingShare: 0.025, meanDifference: 2};
const CLOSED = "https://127.0.0.1:9/cross/?title=morvane.qv";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, limitMs, probe) {
  const start = Date.now();
  for (;;) {
    if (await probe().catch(() => false)) return;
    if (Date.now() - start > limitMs) throw new Error(`${what}: not within ${limitMs} ms`);
    await sleep(50);
  }
}

function nativeFreeCredits(program, work) {
  const picture = path.join(work, "native-free.png");
  const script = path.join(work, "free.txt");
  fs.writeFileSync(script, `tap ${FREE.x} ${FREE.y}\nwait ${SETTLE_S}\nscreenshot ${picture}\nquit\n`);
  // The page reports 160 dots an inch for each CSS pixel, and the banner's height follows the dots.
  execFileSync(program, ["--headless", "--size", "1080x2400", "--dpi", String(160 * PHONE.deviceScaleFactor), "--seed", "7",
                         "--data-dir", fs.mkdtempSync(path.join(work, "native-free-")), "--cross-url", CLOSED,
                         "--script", script], {stdio: "ignore", env: {...process.env, SDL_AUDIODRIVER: "dummy"}});
  return decodePng(fs.readFileSync(picture));
}

async function checkLaterPackage({cdp, base, quorvex, work, check}) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext");
  try {
    const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
    const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
    const page = new Page(cdp, targetId, sessionId);
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", PHONE);
    await page.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
    await page.send("Page.navigate", {url: `${base}?seed=7&cross-url=${encodeURIComponent(CLOSED)}`});
    await until("first frame", 10000, () => page.evaluate("!!window.Module && !!Module.quorvex && Module.quorvex.frames() > 0"));
    await until("the second package", 10000, () => page.evaluate(`performance.getEntriesByType("resource")
      .some((e) => /quorvex-later\\.[0-9a-f]+\\.data$/.test(e.name) && e.responseEnd > 0)`));
    await sleep(200);  // its loader fills the file system as the download ends

    const state = await page.evaluate("Module.quorvex.state()");
    const ppu = PHONE.width * PHONE.deviceScaleFactor / state.WIN_SIZE[0];
    const x = (PHONE.width * PHONE.deviceScaleFactor / 2 + FREE.x * ppu) / PHONE.deviceScaleFactor;
    const y = (PHONE.height * PHONE.deviceScaleFactor / 2 - FREE.y * ppu) / PHONE.deviceScaleFactor;
    await page.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x, y}]});
    await sleep(50);
    await page.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    await sleep(SETTLE_S * 1000);
    const {data} = await page.send("Page.captureScreenshot", {format: "png"});
    const shown = decodePng(Buffer.from(data, "base64"));
    const d = comparePictures(shown, nativeFreeCredits(quorvex, work));
    check("the second package's art and fonts reach the screen (free credits against the native ones)",
          d.differingShare <= TOLERANCE.differingShare && d.meanDifference <= TOLERANCE.meanDifference,
          `${(100 * d.differingShare).toFixed(2)} % of pixels differ, mean ${d.meanDifference.toFixed(2)}`);
  } finally {
    await cdp.send("Target.disposeBrowserContext", {browserContextId});
  }
}

module.exports = {checkLaterPackage};
