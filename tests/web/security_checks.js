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

module.exports = async function securityChecks(ctx) {
  await checkOversizedAnswer(ctx);
  await checkRedirectToHttp(ctx);
};
