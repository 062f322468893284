// How the page comes up over slow links (the browser test's --measure): every load in a fresh
// browser context (nothing cached, no service worker), served by nginx with gzip only, as a plain
// host serves it, on Chromium's emulated links: fast 4G and slow 4G with a CPU four times slower than
// this machine's (a mid-range phone, as Lighthouse takes it), slow 4G and 3G as the links alone.
// Asserts the bytes received before the first frame and the median time to it over seven loads.
"use strict";
const {Page} = require("./cdp.js");

const BYTES_LIMIT = 1000000;
const RUNS = 7;
const LINKS = [
  {name: "fast 4G", downMbit: 9, upMbit: 1.5, latencyMs: 165, cpuSlowdown: 4, limitMs: null},
  {name: "slow 4G", downMbit: 1.6, upMbit: 0.75, latencyMs: 150, cpuSlowdown: 4, limitMs: 4000},
  {name: "slow 4G", downMbit: 1.6, upMbit: 0.75, latencyMs: 150, cpuSlowdown: 1, limitMs: 6000},
  {name: "3G", downMbit: 0.75, upMbit: 0.25, latencyMs: 300, cpuSlowdown: 1, limitMs: 12000},
];
const PHONE = {width: 360, height: 800, deviceScaleFactor: 3, mobile: true};
const FIRST_FRAME = "!!window.Module && !!Module.quorvex && Module.quorvex.frames() > 0";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One load on a link: milliseconds to the first frame, the bytes on the wire (bodies and headers
// as received) of every request finished by then, by file, and the loading screen's words.
async function loadOnce(cdp, url, link) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext");
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  const urls = new Map(), finished = [];
  page.on("Network.requestWillBeSent", (p) => urls.set(p.requestId, p.request.url));
  page.on("Network.loadingFinished", (p) => finished.push({url: urls.get(p.requestId), bytes: p.encodedDataLength}));
  for (const domain of ["Page", "Runtime", "Network"]) await page.send(`${domain}.enable`);
  await page.send("Emulation.setDeviceMetricsOverride", PHONE);
  await page.send("Network.emulateNetworkConditions", {offline: false, latency: link.latencyMs,
    downloadThroughput: link.downMbit * 1e6 / 8, uploadThroughput: link.upMbit * 1e6 / 8});
  await page.send("Emulation.setCPUThrottlingRate", {rate: link.cpuSlowdown});
  const words = new Set();
  const start = Date.now();
  await page.send("Page.navigate", {url});
  for (;;) {
    const state = await page.evaluate(`({ready: ${FIRST_FRAME},
      words: (document.getElementById("status") || {}).textContent || ""})`).catch(() => ({ready: false, words: ""}));
    if (state.words) words.add(state.words.replace(/^\d+%$/, "N%"));
    if (state.ready) break;
    if (Date.now() - start > 60000) throw new Error(`${link.name}: no first frame within 60 s`);
    await sleep(50);
  }
  const ms = Date.now() - start;
  const byFile = {};
  for (const f of finished) {
    const name = (f.url || "?").replace(/^https?:\/\/[^/]+\//, "").replace(/\?.*$/, "") || "index.html";
    byFile[name] = (byFile[name] || 0) + f.bytes;
  }
  await cdp.send("Target.disposeBrowserContext", {browserContextId});
  return {ms, bytes: finished.reduce((sum, f) => sum + f.bytes, 0), byFile, words: [...words]};
}

// The median time and bytes of each link, as printed.
async function measureLinks({cdp, base, check, runs: count = RUNS}) {
  const url = `${base}?seed=13&cross-url=${encodeURIComponent("https://127.0.0.1:9/cross/?title=morvane.qv")}`;
  const figures = [];
  for (const link of LINKS) {
    const runs = [];
    for (let i = 0; i < count; ++i) runs.push(await loadOnce(cdp, url, link));
    const ms = median(runs.map((r) => r.ms));
    const bytes = median(runs.map((r) => r.bytes));
    console.log(`load ${link.name} (${link.downMbit} Mbit/s, ${link.latencyMs} ms, CPU x${link.cpuSlowdown}): ` +
                `first frame at ${runs.map((r) => r.ms).join(", ")} ms, median ${ms} ms; ${bytes} bytes before it`);
    if (link === LINKS[0]) {
      console.log(`  by file: ${JSON.stringify(runs[0].byFile)}`);
      check(`at most ${BYTES_LIMIT} bytes on the wire (gzip) before the first frame`, bytes <= BYTES_LIMIT, `${bytes} bytes`);
      check("the loading screen has a word while the code compiles",
            runs.every((r) => r.words.some((w) => /[a-z]{3}/i.test(w))), runs[0].words.join(" | "));
    }
    if (link.limitMs !== null)
      check(`first frame on ${link.name}, CPU x${link.cpuSlowdown}, within ${link.limitMs / 1000} s (median of ${count})`,
            ms <= link.limitMs, `${ms} ms`);
    figures.push({link: `${link.name} CPU x${link.cpuSlowdown}`, ms, bytes, runs: runs.map((r) => r.ms)});
  }
  return figures;
}

module.exports = {measureLinks};
