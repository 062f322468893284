// The main thread's tasks while the page starts, from one load's browser trace: every task longer
// than --min-ms (default 30) up to the first frame and --after-ms (default 2000) past it, with what
// ran inside (the script evaluated or called, wasm compiles, the page's own performance marks), so
// that a long task can be named. The site is served by scripts/serve-web on 127.0.0.1; Chromium
// reaches nothing else.
//   node --experimental-websocket bench/page_start_trace.js [--site DIR] [--cpu N] [--slow-4g]
//        [--min-ms N] [--after-ms N] [--trace FILE]
"use strict";
const fs = require("fs");
const path = require("path");
const {spawn} = require("child_process");
const {Cdp, Page} = require("../tests/web/cdp.js");
const {findChromium, launch} = require("../tests/web/chromium.js");

const ROOT = path.resolve(__dirname, "..");
const CATEGORIES = ["devtools.timeline", "v8.execute", "v8", "blink.user_timing", "loading",
                    "disabled-by-default-devtools.timeline", "disabled-by-default-v8.compile"];

function options() {
  const o = {site: path.join(ROOT, "build", "web", "site"), cpu: 4, slow4g: false, minMs: 30, afterMs: 2000, trace: null};
  const args = process.argv.slice(2);
  for (let i = 0; i < args.length; ++i) {
    const value = () => args[++i];
    if (args[i] === "--site") o.site = path.resolve(value());
    else if (args[i] === "--cpu") o.cpu = Number(value());
    else if (args[i] === "--slow-4g") o.slow4g = true;
    else if (args[i] === "--min-ms") o.minMs = Number(value());
    else if (args[i] === "--after-ms") o.afterMs = Number(value());
    else if (args[i] === "--trace") o.trace = path.resolve(value());
    else throw new Error(`unknown argument ${args[i]}`);
  }
  return o;
}

function serve(site) {
  const child = spawn(path.join(ROOT, "scripts", "serve-web"), ["--no-build", "--quiet", "--port", "0", "--site", site],
                      {stdio: ["ignore", "pipe", "ignore"]});
  const port = new Promise((resolve, reject) => {
    child.stdout.on("data", (d) => { const m = /port (\d+)/.exec(String(d)); if (m) resolve(Number(m[1])); });
    child.on("exit", (code) => reject(new Error(`serve-web exited (${code})`)));
  });
  return {port, stop: () => child.kill("SIGTERM")};
}

async function record(cdp, url, o) {
  const page = await Page.open(cdp);
  const events = [];
  cdp.on("Tracing.dataCollected", (p) => events.push(...p.value));
  const complete = new Promise((resolve) => cdp.on("Tracing.tracingComplete", resolve));
  for (const domain of ["Page", "Runtime", "Network"]) await page.send(`${domain}.enable`);
  await page.send("Network.setCacheDisabled", {cacheDisabled: true});
  await page.send("Emulation.setDeviceMetricsOverride", {width: 360, height: 800, deviceScaleFactor: 3, mobile: true});
  await page.send("Emulation.setCPUThrottlingRate", {rate: o.cpu});
  if (o.slow4g)
    await page.send("Network.emulateNetworkConditions", {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                                                         uploadThroughput: 0.75e6 / 8});
  await cdp.send("Tracing.start", {traceConfig: {includedCategories: CATEGORIES}, transferMode: "ReportEvents"});
  await page.send("Page.navigate", {url});
  const start = Date.now();
  for (;;) {
    const frames = await page.evaluate("window.Module && Module.quorvex ? Module.quorvex.frames() : 0").catch(() => 0);
    if (frames > 0) break;
    if (Date.now() - start > 60000) throw new Error("no first frame within 60 s");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await new Promise((resolve) => setTimeout(resolve, o.afterMs));
  await cdp.send("Tracing.end");
  await complete;
  await page.close();
  return events;
}

// The renderer's main thread: the one that ran the page's navigation start mark.
function mainThread(events) {
  const mark = events.find((e) => e.name === "navigationStart" && e.args && e.args.data && /^http/.test(e.args.data.documentLoaderURL || ""));
  const named = events.filter((e) => e.name === "thread_name" && e.args.name === "CrRendererMain");
  const thread = mark ? {pid: mark.pid, tid: mark.tid} : {pid: named[0].pid, tid: named[0].tid};
  return {thread, origin: mark ? mark.ts : 0};
}

function describe(task, inside) {
  const parts = new Map();
  for (const e of inside) {
    let label = null;
    const data = (e.args && (e.args.data || e.args.beginData)) || {};
    if (e.name === "EvaluateScript") label = `evaluate ${String(data.url || "").replace(/^.*\//, "")}`;
    else if (e.name === "FunctionCall") label = `call ${data.functionName || "?"} ${String(data.url || "").replace(/^.*\//, "")}`;
    else if (/wasm/i.test(e.name)) label = e.name;
    else if (e.name === "TimerFire" || e.name === "FireAnimationFrame" || e.name === "EventDispatch" ||
             e.name === "ParseHTML" || e.name === "v8.compile" || e.name === "MajorGC" || e.name === "MinorGC" ||
             e.name === "ResourceReceivedData" || e.name === "Paint" || e.name === "Layout")
      label = e.name + (data.type ? ` ${data.type}` : "");
    if (!label || !e.dur) continue;
    parts.set(label, (parts.get(label) || 0) + e.dur / 1000);
  }
  return [...parts].sort((a, b) => b[1] - a[1]).slice(0, 5).map(([l, ms]) => `${l} ${ms.toFixed(0)}`).join("; ");
}

async function main() {
  const o = options();
  const server = serve(o.site);
  const browser = launch({executable: findChromium()});
  try {
    const cdp = await Cdp.connect(await browser.endpoint);
    const events = await record(cdp, `http://127.0.0.1:${await server.port}/?seed=13`, o);
    if (o.trace) fs.writeFileSync(o.trace, JSON.stringify({traceEvents: events}));
    const {thread, origin} = mainThread(events);
    const onMain = events.filter((e) => e.pid === thread.pid && e.tid === thread.tid);
    const marks = onMain.filter((e) => /user_timing/.test(e.cat) && e.ph === "R" || e.ph === "I" && /blink.user_timing/.test(e.cat))
      .map((e) => ({name: e.name, ts: e.ts}));
    const tasks = onMain.filter((e) => e.ph === "X" && (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask"));
    const at = (ts) => ((ts - origin) / 1000).toFixed(0);
    let blocking = 0;
    for (const task of tasks) {
      const ms = task.dur / 1000;
      if (ms > 50) blocking += ms - 50;
      if (ms < o.minMs) continue;
      const inside = onMain.filter((e) => e.ts >= task.ts && e.ts < task.ts + task.dur && e !== task);
      const named = marks.filter((m) => m.ts >= task.ts && m.ts < task.ts + task.dur).map((m) => m.name);
      console.log(`${at(task.ts).padStart(6)} ms: task ${ms.toFixed(0).padStart(4)} ms  ${describe(task, inside)}` +
                  (named.length ? `  marks: ${named.join(", ")}` : ""));
    }
    for (const m of marks) console.log(`mark ${m.name} at ${at(m.ts)} ms`);
    console.log(`blocking time over 50 ms a task, all traced tasks: ${blocking.toFixed(0)} ms (CPU x${o.cpu})`);
  } finally {
    await browser.close();
    server.stop();
  }
}

main().then(() => process.exit(0), (e) => { console.error(e.stack || e.message); process.exit(1); });
