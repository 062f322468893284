// How the page loads on a phone, measured on a built site served by nginx (gzip only, as a plain host
// serves it) on 127.0.0.1, in headless Chromium that reaches nothing but this machine:
//  - the time to the first frame on emulated links (tests/web/link_checks.js), slow 4G with the CPU
//    four times slower among them;
//  - Lighthouse's mobile performance (its own simulated slow 4G and CPU × 4): the score, the total
//    blocking time and the other timings as medians, and the main thread's long tasks of the median
//    run, so that what blocks the page can be read off.
// Lighthouse is not part of the project: install it into the build folder first,
//   npm install --prefix build/lighthouse lighthouse@12.2.3
//   node --experimental-websocket bench/page_load_figures.js [--site DIR] [--runs N] [--lighthouse DIR]
//        [--host DIR] [--only links|lighthouse] [--json FILE]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");
const {Cdp} = require("../tests/web/cdp.js");
const {findChromium, launch} = require("../tests/web/chromium.js");
const {startNginx, nginxUsable, hostDir} = require("../tests/web/host_checks.js");
const {measureLinks} = require("../tests/web/link_checks.js");

const ROOT = path.resolve(__dirname, "..");

function options() {
  const o = {site: path.join(ROOT, "build", "web", "site"), runs: 7, lighthouse: path.join(ROOT, "build", "lighthouse"),
             only: null, json: null};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; ++i) {
    const value = () => args[++i];
    if (args[i] === "--site") o.site = path.resolve(value());
    else if (args[i] === "--runs") o.runs = Math.max(1, parseInt(value(), 10));
    else if (args[i] === "--lighthouse") o.lighthouse = path.resolve(value());
    else if (args[i] === "--only") o.only = value();
    else if (args[i] === "--json") o.json = path.resolve(value());
    else if (args[i] === "--host") o.host = path.resolve(value());
    else throw new Error(`unknown argument ${args[i]}`);
  }
  return o;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Lighthouse's mobile run, its performance category only, against the browser already running.
async function lighthouseOnce(lighthouse, url, port) {
  const result = await lighthouse(url, {port, output: "json", logLevel: "error", onlyCategories: ["performance"]});
  const audits = result.lhr.audits;
  const value = (id) => (audits[id] ? audits[id].numericValue : NaN);
  const tasks = ((audits["long-tasks"] || {}).details || {}).items || [];
  return {
    score: Math.round(100 * result.lhr.categories.performance.score),
    tbt: value("total-blocking-time"), fcp: value("first-contentful-paint"), lcp: value("largest-contentful-paint"),
    si: value("speed-index"), tti: value("interactive"), bootup: value("bootup-time"),
    mainThread: value("mainthread-work-breakdown"),
    longTasks: tasks.map((t) => ({url: String(t.url).replace(/^https?:\/\/[^/]+\//, ""), start: Math.round(t.startTime),
                                  ms: Math.round(t.duration)})),
    warnings: result.lhr.runWarnings || [],
    // A page stopped early (a policy that blocks its script, say) scores well by doing nothing.
    started: ((audits["network-requests"] || {}).details || {items: []}).items.some((r) => /quorvex-later[.\w]*\.data$/.test(r.url)),
  };
}

async function measureLighthouse(o, base, port) {
  const entry = path.join(o.lighthouse, "node_modules", "lighthouse", "core", "index.js");
  if (!fs.existsSync(entry)) {
    console.log(`lighthouse: skipped (not installed: npm install --prefix ${path.relative(ROOT, o.lighthouse)} lighthouse@12.2.3)`);
    return null;
  }
  const lighthouse = (await import(entry)).default;
  const url = `${base}?seed=13&cross-url=${encodeURIComponent("https://127.0.0.1:9/cross/?title=morvane.qv")}`;
  const runs = [];
  for (let i = 0; i < o.runs; ++i) {
    const run = await lighthouseOnce(lighthouse, url, port);
    for (const w of run.warnings) console.log(`  lighthouse warning: ${w}`);
    if (!run.started) throw new Error("under Lighthouse the page never asked for its second package: the game did not start");
    console.log(`  lighthouse run ${i + 1}: performance ${run.score}, TBT ${Math.round(run.tbt)} ms, ` +
                `FCP ${Math.round(run.fcp)} ms, LCP ${Math.round(run.lcp)} ms, TTI ${Math.round(run.tti)} ms`);
    runs.push(run);
  }
  const field = (name) => runs.map((r) => r[name]);
  const summary = {};
  for (const name of ["score", "tbt", "fcp", "lcp", "si", "tti", "bootup", "mainThread"]) summary[name] = median(field(name));
  const range = (name) => `${Math.round(Math.min(...field(name)))}–${Math.round(Math.max(...field(name)))}`;
  console.log(`lighthouse mobile (median of ${runs.length}): performance ${summary.score} (${range("score")}), ` +
              `total blocking time ${Math.round(summary.tbt)} ms (${range("tbt")}), FCP ${Math.round(summary.fcp)} ms, ` +
              `LCP ${Math.round(summary.lcp)} ms, speed index ${Math.round(summary.si)} ms, TTI ${Math.round(summary.tti)} ms, ` +
              `script boot-up ${Math.round(summary.bootup)} ms, main thread ${Math.round(summary.mainThread)} ms`);
  const typical = runs.find((r) => r.tbt === summary.tbt) || runs[0];
  console.log(`  long tasks of the median run (as Lighthouse simulates them): ${
    typical.longTasks.map((t) => `${t.ms} ms at ${t.start} (${t.url || "?"})`).join(", ") || "none"}`);
  return {summary, runs};
}

async function main() {
  const o = options();
  if (!fs.existsSync(path.join(o.site, "index.html"))) throw new Error(`no web build in ${o.site}`);
  const chromium = findChromium();
  if (!chromium || !nginxUsable()) throw new Error("needs chromium and nginx (scripts/install-deps test)");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "qv-load-figures-"));
  const certs = path.join(work, "certs");
  execFileSync(path.join(ROOT, "tools", "promo-server", "make-dev-certs"), [certs], {stdio: "ignore"});
  const stoppers = [];
  const figures = {};
  let failed = 0;
  const check = (what, ok, detail) => {
    if (!ok) ++failed;
    console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ` (${detail})` : ""}`);
  };
  try {
    const host = await startNginx({site: o.site, host: o.host || hostDir({}, o.site), certs, work, brotli: false});
    stoppers.push(host.stop);
    const browser = launch({executable: chromium, trustCert: path.join(certs, "server.pem")});
    stoppers.push(() => browser.close());
    const endpoint = await browser.endpoint;
    const cdp = await Cdp.connect(endpoint);
    stoppers.push(async () => cdp.close());
    if (o.only !== "lighthouse") figures.links = await measureLinks({cdp, base: host.base, check, runs: o.runs});
    if (o.only !== "links") figures.lighthouse = await measureLighthouse(o, host.base, Number(new URL(endpoint).port));
  } finally {
    for (const stop of stoppers.reverse()) await stop().catch(() => {});
    fs.rmSync(work, {recursive: true, force: true});
  }
  if (o.json) fs.writeFileSync(o.json, JSON.stringify(figures, null, 1));
  return failed === 0 ? 0 : 1;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`page_load_figures: ${e.stack || e.message}`);
  process.exit(1);
});
