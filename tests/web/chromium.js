// Starts headless Chromium for tests so that it reaches nothing but this machine: every host name
// resolves nowhere except 127.0.0.1, no background, component, sync or QUIC traffic, a fresh
// profile, and only the given certificate trusted besides the usual ones.
"use strict";
const {spawn, execFileSync} = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], {encoding: "utf8"}).trim();
    } catch (e) { /* next */ }
  }
  return null;
}

// The base64 SHA-256 of a certificate's public key, the form --ignore-certificate-errors-spki-list takes.
function spkiHash(certFile) {
  const der = execFileSync("sh", ["-c",
    `openssl x509 -in "${certFile}" -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64`],
    {encoding: "utf8"});
  return der.trim();
}

function launch({executable, trustCert, extraArgs = []}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "qv-chromium-"));
  const args = [
    "--headless=new",
    "--remote-debugging-port=0",
    `--user-data-dir=${profile}`,
    "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-extensions",
    "--disable-domain-reliability",
    "--disable-client-side-phishing-detection",
    "--disable-features=Translate,OptimizationHints,MediaRouter,AutofillServerCommunication,CertificateTransparencyComponentUpdater,InterestFeedContentSuggestions",
    "--no-default-browser-check",
    "--no-first-run",
    "--no-pings",
    "--disable-quic",
    "--metrics-recording-only",
    "--password-store=basic",
    "--use-mock-keychain",
    "--mute-audio",
    "--autoplay-policy=no-user-gesture-required",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    ...extraArgs,
  ];
  if (trustCert) args.push(`--ignore-certificate-errors-spki-list=${spkiHash(trustCert)}`);
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");  // root has no user namespace sandbox
  args.push("about:blank");

  const child = spawn(executable, args, {stdio: ["ignore", "ignore", "pipe"]});
  const endpoint = new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error("Chromium did not start within 20 s")), 20000);
    child.stderr.on("data", (chunk) => {
      text += chunk;
      const match = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (match) { clearTimeout(timer); resolve(match[1]); }
    });
    child.on("exit", (code) => { clearTimeout(timer); reject(new Error(`Chromium exited (${code}): ${text.slice(-500)}`)); });
  });
  return {
    endpoint,
    async close() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.on("exit", resolve));
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5000);
        await exited;
        clearTimeout(timer);
      }
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

module.exports = {findChromium, launch};
