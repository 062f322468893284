// Sound and keys in the page, with the gesture rule of phones' browsers in force (headless Chromium
// lets any page's audio start; the probe below makes a context start suspended and resume only
// inside a gesture, as on a phone):
//  - a phone: after a touch on SPIN the page's AudioContext runs and its output is not silent during
//    the spin; hidden, the page is silent;
//  - a desktop browser: Space spins (and, being the first gesture, lets the sound start).
// The page's output is measured with an AnalyserNode fed by whatever the page connects to its
// destination, put in place before the page's own scripts run.
"use strict";
const {Page} = require("./cdp.js");

// A sample over this is sound (about -46 dBFS); the game's clips peak far above it.
const AUDIBLE_PEAK = 0.005;

const AUDIO_PROBE = `(() => {
  const probe = window.qvAudioProbe = {contexts: [], analysers: [], peak: 0};
  const Original = window.AudioContext || window.webkitAudioContext;
  if (!Original) return;
  class Watched extends Original {
    constructor(...args) {
      super(...args);
      probe.contexts.push(this);
      if (!navigator.userActivation.isActive) super.suspend();
    }
    resume() { return navigator.userActivation.isActive ? super.resume() : Promise.resolve(); }
  }
  window.AudioContext = Watched;
  if (window.webkitAudioContext) window.webkitAudioContext = Watched;
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode) {
      const analyser = this.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(this, analyser);
      probe.analysers.push(analyser);
    }
    return result;
  };
  const data = new Float32Array(2048);
  setInterval(() => {
    for (const analyser of probe.analysers) {
      analyser.getFloatTimeDomainData(data);
      for (const v of data) probe.peak = Math.max(probe.peak, Math.abs(v));
    }
  }, 20);
  probe.states = () => probe.contexts.map((c) => c.state);
  probe.takePeak = () => { const peak = probe.peak; probe.peak = 0; return peak; };
})();`;

// A page in a browser context of its own, so that its stored game and its service worker are not the
// other checks' ones.
async function openPage(cdp, {phone}) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext");
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  page.dispose = async () => {
    await page.close();
    await cdp.send("Target.disposeBrowserContext", {browserContextId});
  };
  for (const domain of ["Page", "Runtime"]) await page.send(`${domain}.enable`);
  if (phone) {
    await page.send("Emulation.setDeviceMetricsOverride", phone);
    await page.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
  } else {
    await page.send("Emulation.setDeviceMetricsOverride", {width: 1280, height: 800, deviceScaleFactor: 1, mobile: false});
  }
  await page.send("Page.addScriptToEvaluateOnNewDocument", {source: AUDIO_PROBE});
  return page;
}

async function spinToItsEnd(game, until) {
  await until("spin starts", 3000, async () => (await game.state()).isSpinning);
  return until("spin ends", 15000, async () => {
    const s = await game.state();
    return !s.isSpinning && !s.isRunningEffect ? s : null;
  });
}

async function phoneSound(cdp, url, {check, until, GamePage, PHONE, SPIN}) {
  const game = new GamePage(await openPage(cdp, {phone: PHONE}));
  await game.load(url);
  const probe = (expression) => game.page.evaluate(`window.qvAudioProbe.${expression}`);
  // The device opens after the first frame, before any gesture: it waits, suspended.
  await until("audio device opened", 5000, async () => (await probe("states()")).length > 0);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const before = await probe("states()");
  await game.touch(SPIN);
  await until("spin starts", 3000, async () => (await game.state()).isSpinning);
  await probe("takePeak()");
  // resume() settles once the browser's audio thread runs, a moment after the touch; a loaded machine
  // makes that moment longer, so the check waits for it (bounded) instead of reading it at once.
  const states = await until("the AudioContext runs", 3000, async () => {
    const now = await probe("states()");
    return now.length > 0 && now.every((s) => s === "running") ? now : null;
  }).catch(() => probe("states()"));
  const spun = await spinToItsEnd(game, until);
  const peak = await probe("takePeak()");
  // The browser decodes the second package's sounds after the first frame, while the player may touch.
  const decodedMs = await game.page.evaluate("Module.quorvex.soundsDecodedMs");
  check("after a touch the page's AudioContext runs and a spin is heard",
        before.every((s) => s === "suspended") && states.length > 0 && states.every((s) => s === "running") &&
        spun._spinCount === 1 && peak > AUDIBLE_PEAK,
        `before the touch: ${before.join(",")}; after: ${states.join(",")}; output peak during the spin ${peak.toFixed(4)}; ` +
        `sounds decoded in ${decodedMs} ms`);

  await game.touch(SPIN);
  await until("spin starts", 3000, async () => (await game.state()).isSpinning);
  const hiddenPeak = await game.page.evaluate(`new Promise((resolve) => {
    const set = (hidden) => {
      Object.defineProperty(document, "hidden", {configurable: true, get: () => hidden});
      Object.defineProperty(document, "visibilityState", {configurable: true, get: () => hidden ? "hidden" : "visible"});
      document.dispatchEvent(new Event("visibilitychange"));
    };
    set(true);
    setTimeout(() => qvAudioProbe.takePeak(), 200);
    setTimeout(() => { const peak = qvAudioProbe.takePeak(); set(false); resolve(peak); }, 800);
  })`);
  check("a hidden page is silent in the middle of a spin", hiddenPeak === 0, `output peak while hidden ${hiddenPeak}`);
  await game.page.dispose();
}

async function desktopSpace(cdp, url, {check, until, GamePage}) {
  const game = new GamePage(await openPage(cdp, {phone: null}));
  await game.load(url);
  const before = await game.state();
  for (const type of ["keyDown", "keyUp"])
    await game.page.send("Input.dispatchKeyEvent", {type, key: " ", code: "Space", windowsVirtualKeyCode: 32, text: type === "keyDown" ? " " : undefined});
  const after = await spinToItsEnd(game, until);
  const states = await game.page.evaluate("window.qvAudioProbe.states()");
  check("Space spins in a desktop browser, and the key lets the sound start",
        after._spinCount === before._spinCount + 1 && states.length > 0 && states.every((s) => s === "running"),
        `spins ${before._spinCount} -> ${after._spinCount}, audio ${states.join(",")}`);
  await game.page.dispose();
}

// url: the page with its query; helpers: the browser test's check, until, GamePage, PHONE and SPIN.
async function soundAndKeyChecks(cdp, url, helpers) {
  // A check that cannot run to its end fails by itself; the browser test's other checks still run.
  for (const [name, run] of [["sound in a phone page", phoneSound], ["keys in a desktop page", desktopSpace]]) {
    try {
      await run(cdp, url, helpers);
    } catch (e) {
      helpers.check(name, false, e.message);
    }
  }
}

module.exports = {soundAndKeyChecks};
