// The page's two guards on promotion answers, in the browser:
//  - an answer with no length that goes on and on stops at the size limit: the wasm memory grows no
//    more than it does on a start whose request is refused at once;
//  - an https answer that the browser redirects to plain http is refused by the game (no picture is
//    asked for, no popup shows), and with the page's Content-Security-Policy in force the http address
//    is not even reached.
// The same answer given directly over https shows the popup, so the refusals are the guards' doing.
// Every server here listens on 127.0.0.1 and is closed at the end.
"use strict";
const fs = require("fs");
const http = require("http");
const https = require("https");
const path = require("path");

const TEXT_LIMIT = 256 * 1024;        // the game's limit on a promotion answer
const OVERSIZE = 64 * 1024 * 1024;    // what the faulty server sends (no Content-Length)
const SETTLE_MS = 3000;               // the start-up's own allocations are done by then
const CORS = {"Access-Control-Allow-Origin": "*"};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function listen(server) {
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

function crossQuery(port, folder = "") {
  return `?seed=7&cross-url=${encodeURIComponent(`https://127.0.0.1:${port}${folder}/cross/?title=morvane.qv`)}`;
}

// The page's wasm memory in bytes (the exports hold it under a minified name).
const WASM_MEMORY = "Object.values(Module.asm).find((v) => v instanceof WebAssembly.Memory).buffer.byteLength";

async function memoryGrowth(ctx, url) {
  const game = new ctx.GamePage(await ctx.Page.open(ctx.cdp));
  await game.setUp();
  await game.load(url);
  const ready = await game.page.evaluate(WASM_MEMORY);
  await sleep(SETTLE_MS);
  const settled = await game.page.evaluate(WASM_MEMORY);
  await game.page.close();
  return {ready, settled, growth: settled - ready};
}

async function checkOversizedAnswer(ctx) {
  const log = path.join(ctx.work, "oversized.log");
  const faulty = ctx.startServer(ctx.o.promoServer, [
    "--cert", path.join(ctx.work, "certs", "server.pem"), "--key", path.join(ctx.work, "certs", "server.key"),
    "--port", "0", "--timeout", "60", "--fault", "oversized-unsized", "--fault-path", "/cross/",
    "--oversize", String(OVERSIZE), "--log", log]);
  try {
    const refused = await memoryGrowth(ctx, ctx.base + crossQuery(9));
    const oversized = await memoryGrowth(ctx, ctx.base + crossQuery(await faulty.port));
    const asked = fs.existsSync(log) && fs.readFileSync(log, "utf8").includes("GET /cross/");
    ctx.check("an oversized answer with no length leaves the wasm memory within the limit",
              asked && oversized.growth <= refused.growth + TEXT_LIMIT,
              `${(oversized.growth / 1048576).toFixed(2)} MB grown after the ${OVERSIZE / 1048576} MB answer ` +
              `(${(oversized.settled / 1048576).toFixed(1)} MB in all), ` +
              `${(refused.growth / 1048576).toFixed(2)} MB after a refused request; asked: ${asked}`);
  } finally {
    await faulty.stop();
  }
}

// An https promotion server whose answer redirects to a plain-http one that answers in full; the
// picture it names is served over https, so a game that took the answer would show the popup.
async function redirectingServers(ctx) {
  const seen = {plain: 0, picture: 0};
  // The page's own icon, from whichever server serves the page (plain, or a host over https with the
  // test's certificate authority).
  const secureBase = ctx.base.startsWith("https:");
  const get = (url, done) => secureBase
    ? https.get(url, {ca: fs.readFileSync(path.join(ctx.work, "certs", "ca.pem"))}, done)
    : http.get(url, done);
  const picture = await new Promise((resolve, reject) => get(ctx.base + "icons/icon-192.png", (r) => {
    const parts = [];
    r.on("data", (d) => parts.push(d)).on("end", () => resolve(Buffer.concat(parts)));
  }).on("error", reject));
  let securePort = 0;
  const answer = (response) => {
    response.writeHead(200, {...CORS, "Content-Type": "text/plain"});
    response.end(`https://127.0.0.1:${securePort}/pictures/promo.png|https://store.example/promo|`);
  };
  const plain = http.createServer((request, response) => {
    ++seen.plain;
    answer(response);
  });
  const plainPort = await listen(plain);
  const secure = https.createServer({
    cert: fs.readFileSync(path.join(ctx.work, "certs", "server.pem")),
    key: fs.readFileSync(path.join(ctx.work, "certs", "server.key")),
  }, (request, response) => {
    if (request.url.startsWith("/pictures/")) {
      ++seen.picture;
      response.writeHead(200, {...CORS, "Content-Type": "image/png"});
      response.end(picture);
      return;
    }
    if (request.url.startsWith("/direct/")) return answer(response);
    response.writeHead(302, {...CORS, Location: `http://127.0.0.1:${plainPort}${request.url}`});
    response.end();
  });
  securePort = await listen(secure);
  return {seen, port: securePort, close: () => { plain.close(); secure.close(); }};
}

async function checkRedirectToHttp(ctx) {
  const servers = await redirectingServers(ctx);
  try {
    // The same answer given directly over https: the picture is fetched and the popup shows.
    const direct = new ctx.GamePage(await ctx.Page.open(ctx.cdp));
    await direct.setUp();
    await direct.load(ctx.base + crossQuery(servers.port, "/direct"));
    const shown = await ctx.until("the promotion popup", 5000, async () =>
      (await direct.state()).popups.includes("crossPromotion")).catch(() => false);
    ctx.check("an https answer shows the promotion popup", shown && servers.seen.picture === 1,
              `picture asked ${servers.seen.picture}x`);
    await direct.page.close();

    for (const bypassPolicy of [true, false]) {
      servers.seen.plain = servers.seen.picture = 0;
      const game = new ctx.GamePage(await ctx.Page.open(ctx.cdp));
      await game.setUp();
      await game.page.send("Page.setBypassCSP", {enabled: bypassPolicy});
      await game.load(ctx.base + crossQuery(servers.port));
      if (bypassPolicy) await ctx.until("the redirect followed to http", 5000, async () => servers.seen.plain > 0);
      await sleep(2000);
      const state = await game.state();
      const shown = state.popups.includes("crossPromotion");
      if (bypassPolicy)
        ctx.check("an https answer redirected to http is refused by the game",
                  servers.seen.plain > 0 && servers.seen.picture === 0 && !shown,
                  `http asked ${servers.seen.plain}x, picture asked ${servers.seen.picture}x, popup ${shown}`);
      else
        ctx.check("the page's Content-Security-Policy keeps the game off plain http",
                  servers.seen.plain === 0 && servers.seen.picture === 0 && !shown,
                  `http asked ${servers.seen.plain}x, popup ${shown}`);
      await game.page.close();
    }
  } finally {
    servers.close();
  }
}

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; ++bit) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// The PNG with every IDAT chunk's data overwritten and its CRC made right again: sound chunks over
// data no decoder can inflate.
function withUndecodableData(png) {
  const out = Buffer.from(png);
  for (let at = 8; at + 12 <= out.length;) {
    const length = out.readUInt32BE(at);
    if (out.toString("latin1", at + 4, at + 8) === "IDAT") {
      out.fill(0x55, at + 8, at + 8 + length);
      out.writeUInt32BE(crc32(out.subarray(at + 4, at + 8 + length)), at + 8 + length);
    }
    at += 12 + length;
  }
  return out;
}

// The JPEG with its frame's size replaced.
function withFrameSize(jpeg, width, height) {
  const out = Buffer.from(jpeg);
  for (let at = 2; at + 9 < out.length; at += 2 + out.readUInt16BE(at + 2)) {
    if (out[at + 1] >= 0xC0 && out[at + 1] <= 0xC2) {
      out.writeUInt16BE(height, at + 5);
      out.writeUInt16BE(width, at + 7);
      break;
    }
  }
  return out;
}

// The page hands promotion pictures to the browser's decoder after the game's own checks: a JPEG (the
// browser's encoding, so a real one) shows; a JPEG whose frame says 16000 x 16000 is refused by the
// checks, and a PNG whose chunks are sound over undecodable data by the browser's decoder, both after
// the download and without a page error. Each in a fresh browser context (no cached picture), started
// twice.
async function checkBrowserDecodedPictures(ctx) {
  const maker = await ctx.Page.open(ctx.cdp);
  const jpeg = Buffer.from(await maker.evaluate(`(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 96; canvas.height = 64;
    const g = canvas.getContext("2d");
    g.fillStyle = "#1e8cdc"; g.fillRect(0, 0, 96, 64);
    g.fillStyle = "#fac828"; g.fillRect(0, 21, 96, 22);
    return canvas.toDataURL("image/jpeg", 0.9).split(",")[1];
  })()`), "base64");
  await maker.close();
  const secureBase = ctx.base.startsWith("https:");
  const get = (url, done) => secureBase
    ? https.get(url, {ca: fs.readFileSync(path.join(ctx.work, "certs", "ca.pem"))}, done)
    : http.get(url, done);
  const png = await new Promise((resolve, reject) => get(ctx.base + "icons/icon-192.png", (r) => {
    const parts = [];
    r.on("data", (d) => parts.push(d)).on("end", () => resolve(Buffer.concat(parts)));
  }).on("error", reject));
  const cases = [
    {name: "huge-frame.jpg", bytes: withFrameSize(jpeg, 16000, 16000), shows: false},
    {name: "undecodable.png", bytes: withUndecodableData(png), shows: false},
    {name: "good.jpg", bytes: jpeg, shows: true},
  ];
  const asked = {};
  let port = 0;
  const server = https.createServer({
    cert: fs.readFileSync(path.join(ctx.work, "certs", "server.pem")),
    key: fs.readFileSync(path.join(ctx.work, "certs", "server.key")),
  }, (request, response) => {
    const [, folder, name] = request.url.split("/");
    const picture = cases.find((c) => c.name === name);
    if (folder === "pictures" && picture) {
      asked[name] = (asked[name] || 0) + 1;
      response.writeHead(200, {...CORS, "Content-Type": name.endsWith(".png") ? "image/png" : "image/jpeg"});
      return response.end(picture.bytes);
    }
    response.writeHead(200, {...CORS, "Content-Type": "text/plain"});
    response.end(`https://127.0.0.1:${port}/pictures/${folder}|https://store.example/promo|`);
  });
  port = await listen(server);
  const lines = [], passed = {};
  try {
    for (const c of cases) {
      const {browserContextId} = await ctx.cdp.send("Target.createBrowserContext");
      const {targetId} = await ctx.cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
      const {sessionId} = await ctx.cdp.send("Target.attachToTarget", {targetId, flatten: true});
      const game = new ctx.GamePage(new ctx.Page(ctx.cdp, targetId, sessionId));
      await game.setUp();
      // A first start asks for no promotion: the second does.
      await game.load(ctx.base + crossQuery(port, "/" + c.name));
      await game.background();
      await game.load(null, true);
      const shown = await ctx.until("the promotion popup", c.shows ? 5000 : 3000, async () =>
        (await game.state()).popups.includes("crossPromotion")).catch(() => false);
      lines.push(`${c.name}: asked ${asked[c.name] || 0}x, ${shown ? "shown" : "not shown"}` +
                   (game.errors.length ? `, page errors ${game.errors.join(" | ")}` : ""));
      passed[c.name] = asked[c.name] === 1 && shown === c.shows && game.errors.length === 0;
      await game.page.close();
      await ctx.cdp.send("Target.disposeBrowserContext", {browserContextId});
    }
  } finally {
    server.close();
  }
  ctx.check("the browser decodes promotion pictures after the game's checks, refusing what they or it cannot take",
            cases.every((c) => passed[c.name]), lines.join("; "));
}

module.exports = async function securityChecks(ctx) {
  await checkOversizedAnswer(ctx);
  await checkRedirectToHttp(ctx);
  await checkBrowserDecodedPictures(ctx);
};
