// What the page gives a player who cannot see it or would rather not see it move, checked in headless
// Chromium: the accessibility tree holds a Spin button whose activation spins, and a live region that
// says the result; the keyboard's Tab reaches every button of the machine and Space on the focused one
// presses it once; with reduced motion asked for, a win stands still.
"use strict";
const {Page} = require("./cdp.js");

const MACHINE_BUTTONS = ["Recall", "Settings", "Free credits", "Leaderboard", "Bet one", "Bet max", "Spin"];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page of its own browser context: its own storage, so what it plays leaves the other checks alone.
async function isolatedPage(cdp) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext", {});
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  page.dispose = () => cdp.send("Target.disposeBrowserContext", {browserContextId});
  return page;
}

async function key(page, name, code, keyCode) {
  const text = name === " " ? " " : undefined;
  await page.send("Input.dispatchKeyEvent", {type: "keyDown", key: name, code, windowsVirtualKeyCode: keyCode, text});
  await page.send("Input.dispatchKeyEvent", {type: "keyUp", key: name, code, windowsVirtualKeyCode: keyCode});
}

async function spinEnded(game, until, before) {
  return until("the spin's words", 15000, async () => {
    const s = await game.state();
    return s._spinCount > before._spinCount && s.announcement ? s : null;
  });
}

async function screenReaderChecks(game, check, until) {
  const {nodes} = await game.page.send("Accessibility.getFullAXTree", {});
  const named = (role) => nodes.filter((n) => !n.ignored && n.role && n.role.value === role)
    .map((n) => ({name: n.name ? n.name.value : "", node: n}));
  const buttons = named("button");
  const spin = buttons.find((b) => b.name === "Spin");
  check("the accessibility tree has the machine's buttons", MACHINE_BUTTONS.every((n) => buttons.some((b) => b.name === n)),
        buttons.map((b) => b.name).join(", "));

  const before = await game.state();
  if (spin) {
    const {object} = await game.page.send("DOM.resolveNode", {backendNodeId: spin.node.backendDOMNodeId});
    await game.page.send("Runtime.callFunctionOn", {objectId: object.objectId, functionDeclaration: "function () { this.click(); }"});
  }
  const after = spin ? await spinEnded(game, until, before).catch(() => null) : null;
  const said = await game.page.evaluate("document.getElementById('qv-live').textContent");
  check("activating the Spin button spins, and the live region says the result",
        !!after && after._spinCount === before._spinCount + 1 && /(Win|No win).*Credit/.test(said), `said "${said}"`);
  return after;
}

async function keyboardChecks(game, check, until) {
  const reached = [];
  for (let i = 0; i < 2 * MACHINE_BUTTONS.length; ++i) {
    await key(game.page, "Tab", "Tab", 9);
    reached.push(await game.page.evaluate("document.activeElement && document.activeElement.getAttribute('aria-label')"));
  }
  check("Tab reaches every button of the machine", MACHINE_BUTTONS.every((n) => reached.includes(n)), reached.join(", "));
  const ring = await game.page.evaluate("(() => { const s = getComputedStyle(document.activeElement); " +
                                        "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) > 0; })()");
  check("the focused button shows a focus ring", ring);

  while ((await game.page.evaluate("document.activeElement.getAttribute('aria-label')")) !== "Spin")
    await key(game.page, "Tab", "Tab", 9);
  const before = await game.state();
  await key(game.page, " ", "Space", 32);
  const after = await spinEnded(game, until, before).catch(() => null);
  await sleep(300);
  const settled = await game.state();
  check("Space on the focused Spin button spins once", !!after && settled._spinCount === before._spinCount + 1,
        `spins ${before._spinCount} -> ${settled._spinCount}`);
}

// Two pictures of one win 0.4 s apart: the same with reduced motion, different without.
async function stillWin(cdp, GamePage, url, reduced, until) {
  const page = await isolatedPage(cdp);
  try {
    const game = new GamePage(page);
    await game.setUp();
    if (reduced)
      await page.send("Emulation.setEmulatedMedia", {features: [{name: "prefers-reduced-motion", value: "reduce"}]});
    await game.load(url);
    const before = await game.state();
    await game.touch({x: 240, y: -400});
    const stopped = await spinEnded(game, until, before);
    await sleep(300);
    const a = await game.screenshot();
    await sleep(400);
    const b = await game.screenshot();
    return {won: stopped._win > 0, same: Buffer.compare(Buffer.from(a.rgba), Buffer.from(b.rgba)) === 0};
  } finally {
    await page.dispose();
  }
}

async function accessibilityChecks({cdp, base, GamePage, check, until}) {
  const page = await isolatedPage(cdp);
  try {
    const game = new GamePage(page);
    await game.setUp();
    await page.send("Accessibility.enable");
    await page.send("DOM.enable");
    await game.load(base + "?seed=7");
    await screenReaderChecks(game, check, until);
    await keyboardChecks(game, check, until);
  } finally {
    await page.dispose();
  }
  // Seed 309's first spin wins 1,500.
  const still = await stillWin(cdp, GamePage, base + "?seed=309", true, until);
  const moving = await stillWin(cdp, GamePage, base + "?seed=309", false, until);
  check("with reduced motion a win stands still (no coins, no lamp chase)", still.won && still.same && moving.won && !moving.same,
        `reduced: ${still.same ? "still" : "moving"}, full: ${moving.same ? "still" : "moving"}`);
}

module.exports = {accessibilityChecks};
