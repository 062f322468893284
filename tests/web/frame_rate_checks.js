// Frames a second of the page during a bet-max win at 1080 x 2400 beside its yardstick measured in the
// same browser: a page that draws one full-screen textured quad with WebGL each animation frame, before
// and after the game (their mean is the yardstick), since a shared machine makes absolute rates drift.
"use strict";
const {Page} = require("./cdp.js");

const SECONDS = 3;
const BET_MAX = {x: 110, y: -400};  // bet max spins all five lines
const WIN_SEED = 34;  // whose first bet-max spin on a fresh store pays 250 on several lines, about 7 s

// Frames a second of a page while it runs: its requestAnimationFrame callbacks over SECONDS.
const COUNT_FRAMES = `new Promise((resolve) => {
  const t0 = performance.now();
  let frames = 0;
  const tick = () => {
    ++frames;
    if (performance.now() - t0 < ${SECONDS * 1000}) requestAnimationFrame(tick);
    else resolve(frames / ((performance.now() - t0) / 1000));
  };
  requestAnimationFrame(tick);
})`;

// A canvas of the screen's size in device pixels, and one textured quad drawn over all of it a frame.
const quadPage = (phone) => `(() => {
  document.body.style.margin = "0";
  const canvas = document.createElement("canvas");
  canvas.width = ${phone.width * phone.deviceScaleFactor};
  canvas.height = ${phone.height * phone.deviceScaleFactor};
  canvas.style.width = "100vw";
  canvas.style.height = "100vh";
  document.body.appendChild(canvas);
  const gl = canvas.getContext("webgl", {antialias: false});
  const shader = (type, text) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    return s;
  };
  const program = gl.createProgram();
  gl.attachShader(program, shader(gl.VERTEX_SHADER,
    "attribute vec2 p; varying vec2 uv; void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0, 1); }"));
  gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
    "precision mediump float; varying vec2 uv; uniform sampler2D t; void main() { gl_FragColor = texture2D(t, uv); }"));
  gl.linkProgram(program);
  gl.useProgram(program);
  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
  const pixels = new Uint8Array(canvas.width * canvas.height * 4);
  for (let i = 0; i < pixels.length; ++i) pixels[i] = (i * 2654435761) >>> 24;
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, canvas.width, canvas.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  const draw = () => {
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    requestAnimationFrame(draw);
  };
  requestAnimationFrame(draw);
  return canvas.width + "x" + canvas.height;
})()`;

async function quadFrameRate(cdp, phone) {
  const page = await Page.open(cdp);
  try {
    await page.send("Page.enable");
    await page.send("Emulation.setDeviceMetricsOverride", phone);
    await page.send("Page.navigate", {url: "about:blank"});
    await new Promise((resolve) => setTimeout(resolve, 300));
    const size = await page.evaluate(quadPage(phone));
    return {size, fps: await page.evaluate(COUNT_FRAMES)};
  } finally {
    await page.close();
  }
}

// game: a set-up GamePage; url: the game's address without a query; until(what, ms, probe).
async function measureWinFrameRate({cdp, game, url, query, phone, until}) {
  const before = await quadFrameRate(cdp, phone);
  await game.load(`${url}?seed=${WIN_SEED}&${query}`);
  await game.touch(BET_MAX);
  const presenting = await until("win presentation", 15000, async () => {
    const state = await game.state();
    return state.isRunningEffect ? state : null;
  });
  const win = await game.page.evaluate(COUNT_FRAMES);
  const stillPresenting = (await game.state()).isRunningEffect;
  const after = await quadFrameRate(cdp, phone);
  const yardstick = (before.fps + after.fps) / 2;
  console.log(`frames per second during a win of ${presenting._win} on ${presenting._payline} lines at ` +
              `${before.size}: ${win.toFixed(1)}` +
              `${stillPresenting ? "" : " (the presentation ended before the count did)"}; one full-screen ` +
              `textured quad a frame: ${before.fps.toFixed(1)} before, ${after.fps.toFixed(1)} after; ` +
              `ratio ${(win / yardstick).toFixed(2)}`);
}

module.exports = {measureWinFrameRate};
