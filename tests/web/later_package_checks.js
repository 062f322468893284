// The page's second package reaches the player: in a fresh browser context the page comes up, fetches
// quorvex-later.data after its first frame, and the free-credits screen, drawn with that package's
// popup art and fonts, then looks as the native program (which has every file from the start) draws it.
// Opened while the package is held back and shown again once it is let through, the same screen
// looks as when opened after the package.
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

// A fresh context's page at the phone's size, up to its first frame. With holdLater the second
// package's download is held at the request until release() lets it go.
async function openPhonePage(cdp, base, {holdLater = false} = {}) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext");
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  let held = null;
  if (holdLater) {
    page.on("Fetch.requestPaused", ({requestId}) => { held = requestId; });
    await page.send("Fetch.enable", {patterns: [{urlPattern: "*quorvex-later.*.data", requestStage: "Request"}]});
  }
  await page.send("Page.enable");
  await page.send("Emulation.setDeviceMetricsOverride", PHONE);
  await page.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
  await page.send("Page.navigate", {url: `${base}?seed=7&cross-url=${encodeURIComponent(CLOSED)}`});
  await until("first frame", 10000, () => page.evaluate("!!window.Module && !!Module.quorvex && Module.quorvex.frames() > 0"));
  if (holdLater) await until("the second package asked for", 10000, async () => held !== null);
  const release = async () => {
    await page.send("Fetch.continueRequest", {requestId: held});
    await page.send("Fetch.disable");
  };
  const dispose = () => cdp.send("Target.disposeBrowserContext", {browserContextId});
  return {page, release, dispose};
}

async function tapFreeAndLook(page) {
  const state = await page.evaluate("Module.quorvex.state()");
  const ppu = PHONE.width * PHONE.deviceScaleFactor / state.WIN_SIZE[0];
  const x = (PHONE.width * PHONE.deviceScaleFactor / 2 + FREE.x * ppu) / PHONE.deviceScaleFactor;
  const y = (PHONE.height * PHONE.deviceScaleFactor / 2 - FREE.y * ppu) / PHONE.deviceScaleFactor;
  await page.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x, y}]});
  await sleep(50);
  await page.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
  await sleep(SETTLE_S * 1000);
  return screenshot(page);
}

async function screenshot(page) {
  const {data} = await page.send("Page.captureScreenshot", {format: "png"});
  return decodePng(Buffer.from(data, "base64"));
}

function pureWhiteShare(picture) {
  let white = 0;
  const pixels = picture.width * picture.height;
  for (let i = 0; i < pixels; ++i)
    if (picture.rgba[i * 4] === 255 && picture.rgba[i * 4 + 1] === 255 && picture.rgba[i * 4 + 2] === 255) ++white;
  return white / pixels;
}

const near = (d) => d.differingShare <= TOLERANCE.differingShare && d.meanDifference <= TOLERANCE.meanDifference;
const told = (d) => `${(100 * d.differingShare).toFixed(2)} % of pixels differ, mean ${d.meanDifference.toFixed(2)}`;

async function checkLaterPackage({cdp, base, quorvex, work, check}) {
  // The popup opened once the package is there, against the native program.
  let afterPackage;
  {
    const {page, dispose} = await openPhonePage(cdp, base);
    try {
      await until("the second package", 10000, () => page.evaluate("Module.quorvex.laterLanded"));
      afterPackage = await tapFreeAndLook(page);
      const d = comparePictures(afterPackage, nativeFreeCredits(quorvex, work));
      check("the second package's art and fonts reach the screen (free credits against the native ones)",
            near(d), told(d));
    } finally {
      await dispose();
    }
  }
  // The same popup opened while the package is held back, then let through: it takes the art and
  // fonts as they land, instead of staying a blank box.
  const {page, release, dispose} = await openPhonePage(cdp, base, {holdLater: true});
  try {
    const waiting = await tapFreeAndLook(page);
    await release();
    await until("the second package, let through", 10000, () => page.evaluate("Module.quorvex.laterLanded"));
    await sleep(500);  // a few frames to draw what arrived
    const d = comparePictures(await screenshot(page), afterPackage);
    check("a popup opened before the second package shows its art and fonts once the package lands",
          near(d), `${told(d)}; while waiting ${(100 * pureWhiteShare(waiting)).toFixed(1)} % of the screen was pure white`);
  } finally {
    await dispose();
  }
}

module.exports = {checkLaterPackage};
