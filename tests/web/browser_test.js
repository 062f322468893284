// The game's web page in headless Chromium, over the DevTools protocol:
//   node --experimental-websocket tests/web/browser_test.js --site DIR --quorvex NATIVE_PROGRAM
//        --promo-server PROGRAM [--games-server PROGRAM] [--measure] [--pictures DIR]
// Checks: the page is ready (first frame) within 10 s with no page errors; its first frame matches the
// native program's within a tolerance; a touch on SPIN spins (state read through Module.quorvex);
// credits survive going to the background and a reload; a reload with the server stopped is served by
// the service worker; the page reads the promotion server's answer across origins; with --games-server,
// the page signs in to that server through its own origin's /games/ and sends its spins; a screen reader and
// the keyboard reach the game's buttons, and reduced motion stills a win (accessibility_checks.js); what is typed
// into the page's own input for a text field of the game reaches it once (typing_checks.js). Every request the
// browser makes goes to 127.0.0.1. --measure also prints sizes, the load time on an emulated fast 4G
// link with a 4x slower CPU, and frames per second during a win presentation (the loads on the other
// links and Lighthouse's figures are bench/page_load_figures.js's).
// Exit status: 0 passed, 1 failed, 77 skipped (no site or no Chromium).
"use strict";
const {spawn, execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const {Cdp, Page} = require("./cdp.js");
const {findChromium, launch} = require("./chromium.js");
const {decodePng, comparePictures} = require("./png.js");
const {measureWinFrameRate} = require("./frame_rate_checks.js");
const {accessibilityChecks} = require("./accessibility_checks.js");
const {blindPlayerChecks} = require("./blind_player_checks.js");
const {typingChecks} = require("./typing_checks.js");
const {runHostChecks, gameFiles} = require("./host_checks.js");

const ROOT = path.resolve(__dirname, "..", "..");
const READY_LIMIT_MS = 10000;
// The phone the page is shown on: 360 x 800 CSS pixels at 3 device pixels each, 1080 x 2400.
const PHONE = {width: 360, height: 800, deviceScaleFactor: 3, mobile: true};
// First frame against the native one: the two draw the same scene with different rasterisers (the
// browser's canvas and SDL's software renderer), so edges and gradients may differ a little.
const FRAME_TOLERANCE = {differingShare: 0.012, meanDifference: 2};
const SPIN = {x: 240, y: -400};  // the SPIN button, in the game's world units from the screen centre

function options() {
  const args = process.argv.slice(2);
  const o = {measure: false};
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === "--measure") o.measure = true;
    else if (args[i].startsWith("--")) o[args[i].slice(2).replace(/-(.)/g, (_, c) => c.toUpperCase())] = args[++i];
  }
  return o;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, limitMs, probe) {
  const start = Date.now();
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() - start > limitMs) throw new Error(`${what}: not within ${limitMs} ms`);
    await sleep(50);
  }
}

// A child that prints "port N" first; resolves with the port.
function startServer(program, args, env = process.env) {
  const child = spawn(program, args, {stdio: ["ignore", "pipe", "pipe"], env});
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const port = new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`${program} did not start: ${stderr}`)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const match = /port (\d+)/.exec(out);
      if (match) { clearTimeout(timer); resolve(Number(match[1])); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`${program} exited (${code}): ${stderr}`)); });
  });
  return {
    port,
    stop() {
      if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
      const exited = new Promise((resolve) => child.on("exit", resolve));
      child.kill("SIGTERM");
      return exited;
    },
  };
}

// The games server on a free loopback port with a throw-away data folder; resolves with its port once
// it says "listening ADDRESS:PORT".
function startGamesServer(program, work) {
  const data = fs.mkdtempSync(path.join(work, "games-"));
  const child = spawn(program, ["--listen", "127.0.0.1:0", "--data-dir", data], {stdio: ["ignore", "pipe", "pipe"]});
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const port = new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`the games server did not start: ${stderr}`)), 10000);
    child.stdout.on("data", (d) => {
      out += d;
      const match = /listening \S+:(\d+)/.exec(out);
      if (match) { clearTimeout(timer); resolve(Number(match[1])); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`the games server exited (${code}): ${stderr}`)); });
  });
  return {
    port,
    stop() {
      if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
      const exited = new Promise((resolve) => child.on("exit", resolve));
      child.kill("SIGTERM");
      return exited;
    },
  };
}

// A closed port on 127.0.0.1: a promotion request there is refused at once.
function closedPort() {
  return 9;
}

// The native program's screen after as many frames as the page had drawn (both run at 60 a second),
// so both show the same moment of the start-up animations.
function nativeFrameAt(program, work, frames) {
  const script = path.join(work, "first.txt");
  const picture = path.join(work, "native-first.png");
  fs.writeFileSync(script, `wait ${(Math.max(0, frames - 1) / 60).toFixed(4)}\nscreenshot ${picture}\nquit\n`);
  const data = fs.mkdtempSync(path.join(work, "native-data-"));
  execFileSync(program, ["--headless", "--size", "1080x2400", "--seed", "7", "--data-dir", data,
                         "--cross-url", `https://127.0.0.1:${closedPort()}/cross/?title=morvane.qv`,
                         "--script", script], {stdio: "ignore", env: {...process.env, SDL_AUDIODRIVER: "dummy"}});
  return decodePng(fs.readFileSync(picture));
}

class GamePage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    this.requests = [];
    page.on("Runtime.exceptionThrown", (p) => this.errors.push(p.exceptionDetails.exception
      ? p.exceptionDetails.exception.description : p.exceptionDetails.text));
    page.on("Runtime.consoleAPICalled", (p) => {
      if (p.type === "error" || p.type === "assert")
        this.errors.push("console: " + p.args.map((a) => a.value !== undefined ? a.value : a.description).join(" "));
    });
    page.on("Log.entryAdded", (p) => {
      // A refused promotion request is the game's own expected outcome, not a page error; so is a games
      // call refused while the test has stopped the page's server (the game plays offline then).
      const where = p.entry.url || p.entry.text;
      const offlineGames = /\/games\//.test(where) && /ERR_CONNECTION_REFUSED/.test(p.entry.text);
      if (p.entry.level === "error" && !/127\.0\.0\.1:9\//.test(where) && !offlineGames)
        this.errors.push(`${p.entry.source}: ${p.entry.text}`);
    });
    page.on("Network.requestWillBeSent", (p) => this.requests.push(p.request.url));
    this.encodings = {};
    page.on("Network.responseReceived", (p) => {
      const headers = Object.fromEntries(Object.entries(p.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      this.encodings[p.response.url.replace(/^.*\//, "")] = headers["content-encoding"] || "identity";
    });
  }

  async setUp() {
    for (const domain of ["Page", "Runtime", "Log", "Network"]) await this.page.send(`${domain}.enable`);
    await this.page.send("Emulation.setDeviceMetricsOverride", PHONE);
    await this.page.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
  }

  frames() {
    return this.page.evaluate("window.Module && Module.quorvex ? Module.quorvex.frames() : 0");
  }

  state() {
    return this.page.evaluate("Module.quorvex.state()");
  }

  // Navigates and waits for the first frame; the milliseconds it took.
  async load(url, reload = false) {
    // The old document is marked, so that its counters never answer for the new one.
    await this.page.evaluate("window.qvOldDocument = true").catch(() => {});
    const start = Date.now();
    if (reload) await this.page.send("Page.reload", {ignoreCache: false});
    else await this.page.send("Page.navigate", {url});
    await until("first frame", READY_LIMIT_MS, () => this.page.evaluate(
      "!window.qvOldDocument && !!window.Module && !!Module.quorvex && Module.quorvex.frames() > 0").catch(() => false));
    return Date.now() - start;
  }

  async touch(world) {
    const state = await this.state();
    const ppu = PHONE.width * PHONE.deviceScaleFactor / state.WIN_SIZE[0];
    const x = (PHONE.width * PHONE.deviceScaleFactor / 2 + world.x * ppu) / PHONE.deviceScaleFactor;
    const y = (PHONE.height * PHONE.deviceScaleFactor / 2 - world.y * ppu) / PHONE.deviceScaleFactor;
    await this.page.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [{x, y}]});
    await sleep(50);
    await this.page.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
  }

  async screenshot(saveAs = null) {
    const {data} = await this.page.send("Page.captureScreenshot", {format: "png"});
    const bytes = Buffer.from(data, "base64");
    if (saveAs) fs.writeFileSync(saveAs, bytes);
    return decodePng(bytes);
  }

  // What the page does when the player switches away: the document turns hidden, then visible.
  async background() {
    await this.page.evaluate(`(() => {
      const set = (hidden) => {
        Object.defineProperty(document, "hidden", {configurable: true, get: () => hidden});
        Object.defineProperty(document, "visibilityState", {configurable: true, get: () => hidden ? "hidden" : "visible"});
        document.dispatchEvent(new Event("visibilitychange"));
      };
      set(true);
      return new Promise((resolve) => setTimeout(() => { set(false); resolve(true); }, 500));
    })()`);
  }
}

const results = [];
function check(name, ok, detail = "") {
  results.push({name, ok});
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
}

function fileSizes(site) {
  const rows = [];
  for (const name of Object.values(gameFiles(site))) {
    const raw = fs.readFileSync(path.join(site, name));
    rows.push({name, raw: raw.length, gzip: zlib.gzipSync(raw, {level: 9}).length,
               brotli: fs.existsSync(path.join(site, name + ".br")) ? fs.statSync(path.join(site, name + ".br")).size : NaN});
  }
  return rows;
}

async function runChecks(o, cdp, site, promo, work) {
  const base = site.base || `http://127.0.0.1:${await site.port}/`;
  const query = `?seed=7&cross-url=${encodeURIComponent(`https://127.0.0.1:${closedPort()}/cross/?title=morvane.qv`)}`;
  await require("./sound_keys_checks.js").soundAndKeyChecks(cdp, base + query, {check, until, GamePage, PHONE, SPIN});
  const game = new GamePage(await Page.open(cdp));
  await game.setUp();

  const readyMs = await game.load(base + query);
  check("ready within 10 s", readyMs <= READY_LIMIT_MS, `${readyMs} ms to the first frame`);

  const drawn = await game.frames();
  const first = await game.screenshot(o.pictures ? path.join(o.pictures, "browser_first_1080x2400.png") : null);
  const native = nativeFrameAt(o.quorvex, work, drawn);
  const difference = comparePictures(first, native);
  fs.writeFileSync(path.join(work, "browser-first.json"), JSON.stringify(difference));
  check(`first frames (${drawn}) match the native ones`, difference.differingShare <= FRAME_TOLERANCE.differingShare &&
        difference.meanDifference <= FRAME_TOLERANCE.meanDifference,
        `${(100 * difference.differingShare).toFixed(2)} % of pixels differ, mean ${difference.meanDifference.toFixed(2)}`);

  const before = await game.state();
  await game.touch(SPIN);
  const spinning = await until("spin starts", 3000, async () => (await game.state()).isSpinning);
  const after = await until("spin ends", 15000, async () => {
    const s = await game.state();
    return !s.isSpinning && !s.isRunningEffect ? s : null;
  });
  check("a touch on SPIN spins", spinning && after._spinCount === before._spinCount + 1 &&
        after._credit === before._credit - before._bet * before._payline + after._win,
        `credits ${before._credit} -> ${after._credit}, spins ${before._spinCount} -> ${after._spinCount}`);

  await game.background();
  await game.load(null, true);
  const reloaded = await game.state();
  check("credits survive the background and a reload", reloaded._credit === after._credit &&
        reloaded._spinCount === after._spinCount, `credits ${reloaded._credit}, spins ${reloaded._spinCount}`);
  if (o.gamesServer) {
    // The page's games address is its own origin's /games/, which the host passes on to the server.
    const games = await until("games sign-in", 10000, async () => {
      const s = await game.state();
      const service = s.games && s.games.service;
      return service && service.connection === "online" && service.waiting === 0 ? service : null;
    }).catch(() => null);
    check("the page signs in to the games server on its own origin and sends its spins",
          games !== null && /^Player \d+$/.test(games.name), JSON.stringify(games || (await game.state()).games.service));
  }

  const corsOk = await game.page.evaluate(`fetch("https://127.0.0.1:${await promo.port}/cross/?title=morvane.qv&platform=web&lang=en")
      .then((r) => r.text()).then((t) => t.includes("|"), () => false)`);
  check("the page reads the promotion server across origins", corsOk);
  await require("./security_checks.js")({o, cdp, base, work, GamePage, Page, check, until, startServer});
  await require("./layout_checks.js")({o, cdp, base, GamePage, Page, check});

  await until("service worker in control", 10000, () => game.page.evaluate(
    "Promise.race([navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)," +
    " new Promise((resolve) => setTimeout(() => resolve(false), 500))])"));
  await site.stop();
  const offlineMs = await game.load(null, true);
  const offline = await game.state();
  check("a reload with the server stopped starts the game from the service worker",
        offline._credit === after._credit, `${offlineMs} ms to the first frame, credits ${offline._credit}`);
  await require("./taps_checks.js")({cdp, base, GamePage, Page, check, until});

  check("no page errors", game.errors.length === 0, game.errors.slice(0, 5).join(" | "));
  const foreign = game.requests.filter((u) => !/^(https?|wss?):\/\/127\.0\.0\.1[:/]/.test(u) && !/^(data|blob|about|chrome-extension):/.test(u));
  check("every request goes to 127.0.0.1", foreign.length === 0, foreign.slice(0, 3).join(" "));
  await game.page.close();
}

async function measure(o, cdp, siteDir, port) {
  for (const row of fileSizes(siteDir))
    console.log(`size ${row.name}: ${row.raw} raw, ${row.gzip} gzip, ${row.brotli} brotli`);
  const rows = fileSizes(siteDir);
  console.log(`size total: ${rows.reduce((a, r) => a + r.raw, 0)} raw, ${rows.reduce((a, r) => a + r.gzip, 0)} gzip, ` +
              `${rows.reduce((a, r) => a + r.brotli, 0)} brotli`);

  // A fresh page with nothing cached and no service worker: fast 4G (9 Mbit/s down, 1.5 Mbit/s up,
  // 165 ms round trip, Chromium's own preset) and a CPU four times slower.
  const game = new GamePage(await Page.open(cdp));
  await game.setUp();
  await game.page.send("Network.setCacheDisabled", {cacheDisabled: true});
  await game.page.send("Network.setBypassServiceWorker", {bypass: true});
  await game.page.send("Network.emulateNetworkConditions", {offline: false, latency: 165,
    downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8});
  await game.page.send("Emulation.setCPUThrottlingRate", {rate: 4});
  const loadingPicture = o.pictures ? sleep(1000).then(() => game.screenshot(path.join(o.pictures, "browser_loading_1080x2400.png"))) : null;
  const loadMs = await game.load(`http://127.0.0.1:${port}/?seed=13&cross-url=${encodeURIComponent(`https://127.0.0.1:${closedPort()}/cross/?title=morvane.qv`)}`);
  console.log(`load fast 4G, 4x CPU: ${loadMs} ms to the first frame (sent as: ${
    Object.values(gameFiles(siteDir)).map((n) => `${n} ${game.encodings[n]}`).join(", ")})`);
  await loadingPicture;
  const arrived = await game.page.evaluate(`Object.fromEntries(performance.getEntriesByType("resource")
    .filter((e) => /quorvex[-.\\w]*\\.(js|wasm|data)$/.test(e.name)).map((e) => [e.name.replace(/^.*\\//, ""), Math.round(e.responseEnd)]))`);
  console.log(`  files complete at (ms after navigation start): ${JSON.stringify(arrived)}`);
  await game.page.send("Emulation.setCPUThrottlingRate", {rate: 1});
  await game.page.send("Network.emulateNetworkConditions", {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});

  // Seed 13 lands a win: count the frames drawn during its presentation.
  await game.touch(SPIN);
  await until("win presentation", 15000, async () => (await game.state()).isRunningEffect);
  if (o.pictures) await game.screenshot(path.join(o.pictures, "browser_win_1080x2400.png"));
  const counted = await game.page.evaluate(`new Promise((resolve) => {
    const f0 = Module.quorvex.frames(), t0 = performance.now();
    let callbacks = 0;
    const tick = () => {
      ++callbacks;
      if (performance.now() - t0 < 2000) requestAnimationFrame(tick);
      else resolve({frames: Module.quorvex.frames() - f0, callbacks, seconds: (performance.now() - t0) / 1000});
    };
    requestAnimationFrame(tick);
  })`);
  console.log(`frames per second during a win presentation at 1080x2400: ${(counted.frames / counted.seconds).toFixed(1)} ` +
              `(the page's animation frames: ${(counted.callbacks / counted.seconds).toFixed(1)} a second)`);
  await measureWinFrameRate({cdp, game, url: `http://127.0.0.1:${port}/`, query: `cross-url=${encodeURIComponent(`https://127.0.0.1:${closedPort()}/cross/?title=morvane.qv`)}`, phone: PHONE, until});
  await game.page.close();
}

async function main() {
  const o = options();
  const site = o.site || path.join(ROOT, "build", "web", "site");
  if (!fs.existsSync(path.join(site, "index.html"))) {
    console.log(`skipped: no web build in ${site}`);
    return 77;
  }
  const chromium = findChromium();
  if (!chromium) {
    console.log("skipped: no chromium (scripts/install-deps installs it)");
    return 77;
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "qv-browser-"));
  const certs = path.join(work, "certs");
  execFileSync(path.join(ROOT, "tools", "promo-server", "make-dev-certs"), [certs], {stdio: "ignore"});
  const stoppers = [];
  try {
    let gamesPort = 0;
    if (o.gamesServer) {
      const games = startGamesServer(o.gamesServer, work);
      stoppers.push(games.stop);
      gamesPort = await games.port;
    }
    const webArgs = ["--no-build", "--quiet", "--port", "0", "--site", site, ...(gamesPort ? ["--games", String(gamesPort)] : [])];
    const server = startServer(path.join(ROOT, "scripts", "serve-web"), webArgs);
    stoppers.push(server.stop);
    const promo = startServer(o.promoServer, ["--cert", path.join(certs, "server.pem"), "--key", path.join(certs, "server.key"),
                                              "--port", "0", "--timeout", "600"]);
    stoppers.push(promo.stop);
    const browser = launch({executable: chromium, trustCert: path.join(certs, "server.pem")});
    stoppers.push(() => browser.close());
    const cdp = await Cdp.connect(await browser.endpoint);
    stoppers.push(async () => cdp.close());
    await runChecks(o, cdp, server, promo, work);
    const served = startServer(path.join(ROOT, "scripts", "serve-web"), webArgs);
    stoppers.push(served.stop);
    await accessibilityChecks({cdp, base: `http://127.0.0.1:${await served.port}/`, GamePage, check, until});
    await blindPlayerChecks({cdp, base: `http://127.0.0.1:${await served.port}/`, check, until});
    await typingChecks({cdp, base: `http://127.0.0.1:${await served.port}/`, GamePage, check, until});
    await runHostChecks({o, cdp, promo, work, certs, site, check, runChecks, gamesPort});
    if (o.measure) {
      const again = startServer(path.join(ROOT, "scripts", "serve-web"), webArgs);
      stoppers.push(again.stop);
      await measure(o, cdp, site, await again.port);
    }
  } catch (e) {
    check("the browser test ran to its end", false, e.message);
  } finally {
    for (const stop of stoppers.reverse()) await stop().catch(() => {});
    fs.rmSync(work, {recursive: true, force: true});
  }
  return results.every((r) => r.ok) ? 0 : 1;
}

// Should anything leave the event loop empty before the end, the run counts as failed.
process.exitCode = 1;
main().then((code) => process.exit(code));
