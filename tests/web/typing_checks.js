// Typing on the page, checked in headless Chromium: a text field of the game tapped gives a real input
// of the page the focus (a phone shows its keyboard only for one), what is typed there reaches the game
// once, Backspace and Enter too, and the input lets go when the field's screen closes.
"use strict";
const {Page} = require("./cdp.js");

async function isolatedPage(cdp) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext", {});
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  page.dispose = () => cdp.send("Target.disposeBrowserContext", {browserContextId});
  return page;
}

async function typingChecks({cdp, base, GamePage, check, until}) {
  const page = await isolatedPage(cdp);
  try {
    const game = new GamePage(page);
    await game.setUp();
    await game.load(base + "?seed=7");
    const ratio = await page.evaluate("devicePixelRatio");
    // A finger on the button the game names so, at its centre.
    const tap = async (name) => {
      const b = await until(`the ${name} button`, 5000, async () =>
        (await game.state()).buttons.find((b) => b.name.startsWith(name)));
      const point = {x: (b.x + b.width / 2) / ratio, y: (b.y + b.height / 2) / ratio};
      await page.send("Input.dispatchTouchEvent", {type: "touchStart", touchPoints: [point]});
      await page.send("Input.dispatchTouchEvent", {type: "touchEnd", touchPoints: []});
    };
    const account = () => until("the account", 5000, async () => (await game.state()).games.account);
    const key = async (name, code, keyCode) => {
      await page.send("Input.dispatchKeyEvent", {type: "keyDown", key: name, code, windowsVirtualKeyCode: keyCode});
      await page.send("Input.dispatchKeyEvent", {type: "keyUp", key: name, code, windowsVirtualKeyCode: keyCode});
    };
    const focusedInput = () => page.evaluate("document.activeElement && document.activeElement.tagName === 'INPUT'");

    await tap("Leaderboard");
    await tap("Account");
    await account();
    await tap("Tap to type a name");
    check("a text field tapped gives the page's input the focus", await focusedInput());
    // Signed in to a games server, the field starts with the account's name: it goes first.
    for (let left = (await account()).name.length; left > 0; --left) await key("Backspace", "Backspace", 8);

    await page.send("Input.insertText", {text: "Ann Lee!"});
    const typed = await until("the name typed", 5000, async () => {
      const a = await account();
      return a.name === "Ann Lee!" ? a : null;
    }).catch(() => null);
    await key("Backspace", "Backspace", 8);
    const erased = await until("the name erased", 5000, async () => {
      const a = await account();
      return a.name === "Ann Lee" ? a : null;
    }).catch(() => null);
    await key("Enter", "Enter", 13);
    const kept = await until("the name kept", 5000, async () => {
      const a = await account();
      return a.nameWords === "Name kept." ? a : null;
    }).catch(() => null);
    check("what the page's input types reaches the game once, Backspace and Enter too",
          !!typed && !!erased && !!kept, JSON.stringify(await account()));

    await key("Escape", "Escape", 27);
    await until("the account closed", 5000, async () => !(await game.state()).games.account);
    const letGo = await until("the input let go", 2000, async () => !(await focusedInput())).catch(() => false);
    check("the page's input lets go when the field's screen closes", letGo);
  } finally {
    await page.dispose();
  }
}

module.exports = {typingChecks};
