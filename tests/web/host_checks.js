// The site as a real host serves it: Debian's nginx with the configuration the web build completes
// (build/web/host/), started here on a free loopback port over https with the test's throw-away
// certificate, its configuration and logs in a temporary folder (no root needed). Checks the response
// headers (types, compression, cache rules, security headers), the promotion answers served from
// plain files with CORS, and plays the whole browser test against it.
"use strict";
const {spawn} = require("child_process");
const fs = require("fs");
const https = require("https");
const net = require("net");
const path = require("path");
const zlib = require("zlib");
const {checkLaterPackage} = require("./later_package_checks.js");

const NGINX = "/usr/sbin/nginx";
const BROTLI_MODULE = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so";
const IMMUTABLE = "public, max-age=31536000, immutable";
const TITLE = "morvane.qv";

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// One GET over https, trusting the test's certificate authority; the body decoded as sent.
function get(port, ca, url, acceptEncoding = "") {
  return new Promise((resolve, reject) => {
    const headers = acceptEncoding ? {"accept-encoding": acceptEncoding} : {};
    const request = https.get({host: "127.0.0.1", port, path: url, ca, headers, timeout: 10000}, (response) => {
      const chunks = [];
      response.on("data", (c) => chunks.push(c));
      response.on("end", () => {
        const raw = Buffer.concat(chunks);
        const encoding = response.headers["content-encoding"] || "identity";
        const body = encoding === "br" ? zlib.brotliDecompressSync(raw)
          : encoding === "gzip" ? zlib.gunzipSync(raw) : raw;
        resolve({status: response.statusCode, headers: response.headers, encoding, body, wireBytes: raw.length});
      });
    });
    request.on("timeout", () => request.destroy(new Error(`${url}: no answer within 10 s`)));
    request.on("error", reject);
  });
}

// The game's files under their hashed names, as the site's page names them.
function gameFiles(site) {
  const match = /const FILES = (\{[^}]*\});/.exec(fs.readFileSync(path.join(site, "index.html"), "utf8"));
  if (!match) throw new Error("index.html names no game files");
  return JSON.parse(match[1]);
}

// The site laid out as a publisher would: its files copied in, beside them the promotion answers
// for the web in English and French and the picture they name, and the publisher's own files: a
// favicon, a stylesheet, a certificate's challenge under .well-known, a dot file, and a link planted
// among the pictures that points at the host's password file.
function publish(site, root, base) {
  fs.cpSync(site, root, {recursive: true});
  const answers = path.join(root, "cross", TITLE, "web");
  fs.mkdirSync(answers, {recursive: true});
  fs.mkdirSync(path.join(root, "cross", "pictures"));
  fs.copyFileSync(path.join(site, "icons", "icon-192.png"), path.join(root, "cross", "pictures", "promo.png"));
  fs.symlinkSync("/etc/passwd", path.join(root, "cross", "pictures", "leak.png"));
  const answer = (lang) => `${base}cross/pictures/promo.png|https://127.0.0.1:9/store/${lang}`;
  fs.writeFileSync(path.join(answers, "en.txt"), answer("en"));
  fs.writeFileSync(path.join(answers, "fr.txt"), answer("fr"));
  fs.copyFileSync(path.join(site, "icons", "icon-192.png"), path.join(root, "favicon.ico"));
  fs.writeFileSync(path.join(root, "style.css"), "body { margin: 0 }\n");
  fs.mkdirSync(path.join(root, ".well-known", "acme-challenge"), {recursive: true});
  fs.writeFileSync(path.join(root, ".well-known", "acme-challenge", "token"), "token.key\n");
  fs.writeFileSync(path.join(root, ".well-known", ".secret"), "secret\n");
  fs.writeFileSync(path.join(root, ".env"), "secret\n");
  return answer;
}

// The games server behind the page's own origin, as production publishes it; a host configuration that
// has a /games/ location of its own keeps it.
function gamesLocation(host, gamesPort) {
  if (!gamesPort || /location\s+\^?~?\s*\/games\//.test(fs.readFileSync(path.join(host, "quorvex.conf"), "utf8"))) return "";
  return `    location /games/ { proxy_pass http://127.0.0.1:${gamesPort}; client_max_body_size 300k; }`;
}

function nginxConfig({dir, root, port, certs, host, brotli, gamesPort}) {
  const temp = (name) => `${name}_temp_path ${path.join(dir, name)};`;
  return [
    brotli ? `load_module ${BROTLI_MODULE};` : "",
    "daemon off;",
    "master_process off;",
    `pid ${path.join(dir, "nginx.pid")};`,
    `error_log ${path.join(dir, "error.log")} warn;`,
    "events { worker_connections 64; }",
    "http {",
    "  include /etc/nginx/mime.types;",
    "  access_log off;",
    "  " + ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map(temp).join("\n  "),
    "  server {",
    `    listen 127.0.0.1:${port} ssl http2;`,
    "    server_name 127.0.0.1;",
    `    ssl_certificate ${path.join(certs, "server.pem")};`,
    `    ssl_certificate_key ${path.join(certs, "server.key")};`,
    `    root ${root};`,
    `    include ${path.join(host, "quorvex.conf")};`,
    brotli ? `    include ${path.join(host, "quorvex-brotli.conf")};` : "",
    gamesLocation(host, gamesPort),
    "  }",
    "}",
  ].join("\n") + "\n";
}

// nginx serving the site; resolves once it answers. brotli false: a plain host with gzip only.
async function startNginx({site, host, certs, work, brotli = true, gamesPort = 0}) {
  const dir = fs.mkdtempSync(path.join(work, "nginx-"));
  const port = await freePort();
  const base = `https://127.0.0.1:${port}/`;
  const root = path.join(dir, "root");
  const answer = publish(site, root, base);
  const conf = path.join(dir, "nginx.conf");
  fs.writeFileSync(conf, nginxConfig({dir, root, port, certs, host, brotli, gamesPort}));
  const child = spawn(NGINX, ["-p", dir, "-e", path.join(dir, "error.log"), "-c", conf],
                      {stdio: ["ignore", "ignore", "pipe"]});
  let stderr = "";
  child.stderr.on("data", (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const ca = fs.readFileSync(path.join(certs, "ca.pem"));
  const started = Date.now();
  for (;;) {
    if (child.exitCode !== null) {
      const log = fs.existsSync(path.join(dir, "error.log")) ? fs.readFileSync(path.join(dir, "error.log"), "utf8") : "";
      throw new Error(`nginx exited (${child.exitCode}): ${stderr}${log}`.slice(0, 800));
    }
    const up = await get(port, ca, "/").then(() => true, () => false);
    if (up) break;
    if (Date.now() - started > 10000) throw new Error("nginx did not answer within 10 s");
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return {
    port, base, ca, answer,
    stop() {
      if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
      child.kill("SIGTERM");
      return exited;
    },
  };
}

// The completed configuration: --host DIR, or the build's host/ beside its site/.
function hostDir(o, site) {
  return path.resolve(o.host || path.join(site, "..", "host"));
}

function nginxUsable() {
  return fs.existsSync(NGINX);
}

// What every response carries, whatever it answers: no version of nginx, and the security headers
// (only the promotion's files may be read by pages of other origins).
function securityFaults(r, url) {
  const expected = {
    "x-content-type-options": "nosniff",
    "strict-transport-security": "max-age=31536000",
    "referrer-policy": "no-referrer",
    "cross-origin-opener-policy": "same-origin",
    "cross-origin-resource-policy": url.startsWith("/cross/") ? "cross-origin" : "same-origin",
  };
  const faults = Object.entries(expected).map(([name, value]) =>
    r.headers[name] !== value && `${name}: ${r.headers[name]}, not ${value}`);
  const permissions = r.headers["permissions-policy"] || "";
  faults.push(!(/camera=\(\)/.test(permissions) && /microphone=\(\)/.test(permissions)) && `permissions-policy: ${permissions}`,
              r.headers.server !== "nginx" && `server: ${r.headers.server}`,
              /nginx\/\d/.test(r.body.toString("latin1")) && "the body names nginx's version");
  return faults;
}

async function checkHeaders(host, site, check) {
  const files = gameFiles(site);
  const same = (response, file) => response.body.equals(fs.readFileSync(path.join(site, file)));
  const cases = [
    {url: "/", file: "index.html", type: "text/html; charset=utf-8", cache: "no-cache", compressed: true, csp: true},
    {url: "/index.html", file: "index.html", type: "text/html; charset=utf-8", cache: "no-cache", compressed: true, csp: true},
    {url: "/sw.js", file: "sw.js", type: "text/javascript; charset=utf-8", cache: "no-cache", compressed: true, csp: true},
    {url: "/manifest.webmanifest", file: "manifest.webmanifest", type: "application/manifest+json; charset=utf-8",
     cache: "no-cache", compressed: true},
    {url: "/icons/icon-192.png", file: "icons/icon-192.png", type: "image/png", cache: "no-cache", compressed: false},
    ...Object.values(files).map((name) => ({
      url: "/" + name, file: name, cache: IMMUTABLE, compressed: true,
      type: {js: "text/javascript; charset=utf-8", wasm: "application/wasm", data: "application/octet-stream"}[name.split(".").pop()],
    })),
  ];
  for (const c of cases) {
    for (const [accept, expected] of [["gzip, deflate, br", "br"], ["gzip", "gzip"], ["", "identity"]]) {
      const r = await get(host.port, host.ca, c.url, accept);
      const encoding = c.compressed ? expected : "identity";
      const csp = r.headers["content-security-policy"] || "";
      const faults = [
        r.status !== 200 && `status ${r.status}`,
        r.headers["content-type"] !== c.type && `type ${r.headers["content-type"]}`,
        r.encoding !== encoding && `encoding ${r.encoding}, not ${encoding}`,
        r.headers["cache-control"] !== c.cache && `cache ${r.headers["cache-control"]}`,
        ...securityFaults(r, c.url),
        c.csp && !/frame-ancestors 'none'/.test(csp) && "no frame-ancestors in the CSP",
        c.csp && !/script-src 'self' 'wasm-unsafe-eval' 'sha256-/.test(csp) && "CSP without the page's script",
        !c.csp && csp && "a CSP on a file that is no document",
        !same(r, c.file) && "body differs from the site's file",
      ].filter(Boolean);
      check(`nginx serves ${c.url} (${accept || "no compression"})`, faults.length === 0, faults.join(", "));
    }
  }
}

async function checkPromotionAnswers(host, check) {
  const query = (title, platform, lang) => `/cross/?title=${title}&platform=${platform}&lang=${lang}`;
  const cases = [
    {name: "an answer in the player's language", url: query(TITLE, "web", "fr"), body: host.answer("fr")},
    {name: "English for a language without an answer", url: query(TITLE, "web", "de"), body: host.answer("en")},
    {name: "the picture the answer names", url: "/cross/pictures/promo.png", type: "image/png"},
    {name: "no answer for another platform", url: query(TITLE, "ios", "en"), status: 404},
    {name: "a title that climbs out", url: query("..%2F..%2Fetc", "web", "en"), status: 404},
    {name: "a title with a slash", url: query("morvane.qv/web", "web", "en"), status: 404},
    {name: "a platform that climbs out", url: query(TITLE, "..", "en"), status: 404},
    {name: "a language that is no code", url: query(TITLE, "web", "en.txt"), status: 404},
    {name: "no title", url: "/cross/?platform=web&lang=en", status: 404},
  ];
  for (const c of cases) {
    const r = await get(host.port, host.ca, c.url, "gzip");
    const status = c.status || 200;
    const faults = [r.status !== status && `status ${r.status}`, ...securityFaults(r, c.url)];
    if (status === 200) {
      faults.push(r.headers["access-control-allow-origin"] !== "*" && "no CORS",
                  c.body !== undefined && r.body.toString() !== c.body && `body ${r.body.toString().slice(0, 80)}`,
                  c.body !== undefined && !/^text\/plain/.test(r.headers["content-type"]) && `type ${r.headers["content-type"]}`,
                  c.type && r.headers["content-type"] !== c.type && `type ${r.headers["content-type"]}`);
    }
    check(`nginx promotion: ${c.name}`, faults.filter(Boolean).length === 0, faults.filter(Boolean).join(", "));
  }
}

// The publisher's own files keep nginx's types, .well-known is served and other dot files are not,
// and a link out of the site hands out nothing.
async function checkPublisherFiles(host, check) {
  const cases = [
    {url: "/favicon.ico", type: "image/x-icon"},
    {url: "/style.css", type: "text/css", body: "body { margin: 0 }\n"},
    {url: "/.well-known/acme-challenge/token", body: "token.key\n"},
    {url: "/.well-known/.secret", status: 404},
    {url: "/.env", status: 404},
    {url: "/.well-known", status: 404},
    {url: "/cross/pictures/leak.png", status: 404},
    {url: "/no-such-file", status: 404},
  ];
  for (const c of cases) {
    const r = await get(host.port, host.ca, c.url);
    const status = c.status || 200;
    const faults = [
      r.status !== status && `status ${r.status}`,
      c.type && r.headers["content-type"] !== c.type && `type ${r.headers["content-type"]}`,
      c.body !== undefined && r.body.toString() !== c.body && `body ${r.body.toString().slice(0, 80)}`,
      /root:/.test(r.body.toString()) && "the host's password file",
      ...securityFaults(r, c.url),
    ].filter(Boolean);
    check(`nginx publisher's file ${c.url} (${status})`, faults.length === 0, faults.join(", "));
  }
}

// The headers, the promotion answers, and the same browser checks as against the test server.
async function runHostChecks({o, cdp, promo, work, certs, site, check, runChecks, gamesPort = 0}) {
  if (!nginxUsable()) {
    check("nginx serves the site (scripts/install-deps installs it)", false, `${NGINX} missing`);
    return;
  }
  const host = await startNginx({site, host: hostDir(o, site), certs, work, gamesPort});
  try {
    await checkHeaders(host, site, check);
    await checkPromotionAnswers(host, check);
    await checkPublisherFiles(host, check);
    await checkLaterPackage({cdp, base: host.base, quorvex: o.quorvex, work, check});
    console.log(`-- the browser checks against nginx at ${host.base} (they stop it at the end)`);
    await runChecks(o, cdp, host, promo, work);
  } finally {
    await host.stop();
  }
}

module.exports = {runHostChecks, startNginx, nginxUsable, gameFiles, hostDir};
