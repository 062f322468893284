// A player who cannot see the page plays it through the accessibility tree and the keyboard alone, on
// a phone held upright (412 x 915 CSS pixels): reads the machine's status, bets one line, plays 50
// spins pressing Enter and Space in turn and hears every result in the live region, watches the
// rewarded video and collects its credits, reads the recall's and the odds' tables, opens and closes
// every popup of the machine with focus coming back to the button that opened it. Every button on
// every screen, upright and on its side, is at least 44 CSS pixels each way (its accessibility box).
// With axe-core at hand (QV_AXE_CORE, or build/npm/node_modules/axe-core), it finds nothing on the
// machine and on every popup.
"use strict";
const fs = require("fs");
const path = require("path");
const {Page} = require("./cdp.js");

const PHONE = {width: 412, height: 915, deviceScaleFactor: 2.625, mobile: true};
const ON_ITS_SIDE = {width: 915, height: 412, deviceScaleFactor: 2.625, mobile: true};
const FINGER = 44;  // CSS pixels
const SPINS = 50;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function axeSource() {
  const candidates = [process.env.QV_AXE_CORE,
                      path.resolve(__dirname, "..", "..", "build", "npm", "node_modules", "axe-core", "axe.min.js")];
  const found = candidates.find((p) => p && fs.existsSync(p));
  return found ? fs.readFileSync(found, "utf8") : null;
}

class BlindPlayer {
  constructor(page) {
    this.page = page;
    this.heard = [];
    this.seen = new Set();
  }

  async tree() {
    const {nodes} = await this.page.send("Accessibility.getFullAXTree", {});
    this.all = new Map(nodes.map((n) => [n.nodeId, n]));  // ignored ones too: a walk goes through them
    return nodes.filter((n) => !n.ignored);
  }

  static text(n) { return n.name ? String(n.name.value) : ""; }
  static role(n) { return n.role ? n.role.value : ""; }

  async buttons() {
    return (await this.tree()).filter((n) => BlindPlayer.role(n) === "button").map((n) => ({name: BlindPlayer.text(n), node: n}));
  }

  // The live region's lines, each {id, text}, read from the accessibility tree.
  async lines() {
    const nodes = await this.tree();
    const status = nodes.find((n) => BlindPlayer.role(n) === "status");
    if (!status) return [];
    const byId = this.all;
    const text = (n) => BlindPlayer.role(n) === "StaticText" ? BlindPlayer.text(n)
      : (n.childIds || []).map((id) => byId.get(id)).filter(Boolean).map(text).join("");
    return (status.childIds || []).map((id) => byId.get(id)).filter(Boolean)
      .map((n) => ({id: n.backendDOMNodeId, text: text(n)}));
  }

  async live() {
    const lines = await this.lines();
    return lines.length ? lines[lines.length - 1].text : "";
  }

  async focused() {
    // The document itself reads as focused while the page has focus: the element within is the one.
    const node = (await this.tree()).find((n) => BlindPlayer.role(n) !== "RootWebArea" &&
                                                (n.properties || []).some((p) => p.name === "focused" && p.value.value));
    return node ? BlindPlayer.text(node) : null;
  }

  async key(name) {
    const keys = {Enter: ["Enter", 13, "\r"], " ": ["Space", 32, " "], Tab: ["Tab", 9, undefined]};
    const [code, keyCode, text] = keys[name];
    await this.page.send("Input.dispatchKeyEvent", {type: "keyDown", key: name, code, windowsVirtualKeyCode: keyCode, text});
    await this.page.send("Input.dispatchKeyEvent", {type: "keyUp", key: name, code, windowsVirtualKeyCode: keyCode});
  }

  // Moves to the button of that name (as a screen reader's focus does) and presses it with a key; the
  // words heard until they match `expect`.
  async press(name, key, expect, limitMs = 8000) {
    const button = (await this.buttons()).find((b) => b.name === name);
    if (!button) throw new Error(`no button "${name}" among ${(await this.buttons()).map((b) => b.name).join(", ")}`);
    await this.page.send("DOM.focus", {backendNodeId: button.node.backendDOMNodeId});
    await this.key(key);
    return this.hear(expect, limitMs);
  }

  // The first line said since the last one heard that matches; every line said meanwhile is heard.
  async hear(expect, limitMs) {
    const start = Date.now();
    for (;;) {
      for (const line of await this.lines()) {
        if (this.seen.has(line.id)) continue;
        this.seen.add(line.id);
        this.heard.push(line.text);
        if (expect.test(line.text)) return line.text;
      }
      if (Date.now() - start > limitMs) throw new Error(`heard "${this.heard.slice(-3).join(" / ")}", not ${expect}`);
      await sleep(60);
    }
  }

  async tables() {
    const nodes = await this.tree();
    const byId = this.all;
    const rowsOf = (table) => {
      const rows = [];
      const walk = (n) => {
        if (BlindPlayer.role(n) === "row") {
          rows.push((n.childIds || []).map((id) => byId.get(id)).filter(Boolean)
            .map((c) => ({role: BlindPlayer.role(c), text: BlindPlayer.text(c)})));
          return;
        }
        for (const id of n.childIds || []) if (byId.has(id)) walk(byId.get(id));
      };
      walk(table);
      return rows;
    };
    return nodes.filter((n) => BlindPlayer.role(n) === "table").map((t) => ({name: BlindPlayer.text(t), rows: rowsOf(t)}));
  }

  // Buttons smaller than a finger, by their accessibility boxes.
  async smallButtons() {
    const small = [];
    for (const b of await this.buttons()) {
      const {model} = await this.page.send("DOM.getBoxModel", {backendNodeId: b.node.backendDOMNodeId}).catch(() => ({}));
      if (!model || model.width < FINGER - 0.5 || model.height < FINGER - 0.5)
        small.push(`${b.name} ${model ? `${model.width.toFixed(0)}x${model.height.toFixed(0)}` : "(no box)"}`);
    }
    return small;
  }
}

async function openPage(cdp, phone) {
  const {browserContextId} = await cdp.send("Target.createBrowserContext", {});
  const {targetId} = await cdp.send("Target.createTarget", {url: "about:blank", browserContextId});
  const {sessionId} = await cdp.send("Target.attachToTarget", {targetId, flatten: true});
  const page = new Page(cdp, targetId, sessionId);
  page.dispose = () => cdp.send("Target.disposeBrowserContext", {browserContextId});
  for (const domain of ["Page", "Runtime", "DOM", "Accessibility"]) await page.send(`${domain}.enable`);
  await page.send("Emulation.setDeviceMetricsOverride", phone);
  await page.send("Emulation.setTouchEmulationEnabled", {enabled: true, maxTouchPoints: 5});
  return page;
}

async function load(page, url, until) {
  await page.send("Page.navigate", {url});
  await until("first frame", 10000, () => page.evaluate(
    "!!window.Module && !!Module.quorvex && Module.quorvex.frames() > 0").catch(() => false));
  // The popups' art and the sounds come in the second package.
  await until("the second package", 15000, () => page.evaluate(`performance.getEntriesByType("resource")
    .some((e) => /quorvex-later\\.[0-9a-f]+\\.data$/.test(e.name) && e.responseEnd > 0)`).catch(() => false));
  await sleep(500);
}

async function axeFindings(page, source, where) {
  if (!source) return null;
  const injected = await page.evaluate("typeof window.axe === 'object'");
  if (!injected) await page.evaluate(source);
  const found = await page.send("Runtime.evaluate", {
    expression: "axe.run(document).then((r) => r.violations.map((v) => v.id + ': ' + v.nodes.length))",
    awaitPromise: true, returnByValue: true});
  return (found.result.value || []).map((v) => `${where}: ${v}`);
}

async function blindPlayerChecks({cdp, base, check, until}) {
  const axe = axeSource();
  const findings = [];
  const small = [];
  const page = await openPage(cdp, PHONE);
  try {
    await load(page, base + "?seed=7", until);
    const player = new BlindPlayer(page);
    const audit = async (where) => {
      const f = await axeFindings(page, axe, where);
      if (f) findings.push(...f);
      small.push(...(await player.smallButtons()).map((s) => `${where}: ${s}`));
    };
    const statusText = (await player.tree()).filter((n) => BlindPlayer.role(n) === "listitem" ||
                                                    BlindPlayer.role(n) === "StaticText").map(BlindPlayer.text).join(" ");
    check("the machine's status reads at any time", /Credit 300\./.test(statusText) && /5 lines, bet 5\./.test(statusText) &&
          /Hourly free credits in \d\d:\d\d:\d\d\./.test(statusText), statusText.slice(0, 200));
    const zoom = await page.evaluate("document.querySelector('meta[name=viewport]').content");
    check("the page lets the player zoom", !/user-scalable\s*=\s*no|maximum-scale\s*=\s*1\b/.test(zoom), zoom);
    await audit("the machine");

    const bet = await player.press("Bet one", "Enter", /^1 line, bet 1\.$/);
    // 50 spins, Enter and Space in turn, each result heard once; a question on the way is answered.
    let results = 0, questions = 0;
    let state = await page.evaluate("Module.quorvex.state()");
    const startSpins = state._spinCount;
    const machineReady = () => until("the machine ready for a spin", 15000, async () =>
      !(await page.evaluate("Module.quorvex.state()")).isSpinning);
    for (let i = 0; i < SPINS; ++i) {
      // The result is said when the reels stop; the meter may still count a win up for a moment.
      await machineReady();
      const said = await player.press("Spin", i % 2 ? " " : "Enter", /^(Win|No win)|^Question:/, 15000);
      if (/^Question:/.test(said)) {
        ++questions;
        await player.press("Later", "Enter", /^(Win|No win)/, 15000);
      }
      ++results;
    }
    await sleep(400);
    state = await page.evaluate("Module.quorvex.state()");
    check(`${SPINS} spins by keys alone, every result heard once`, results === SPINS && state._spinCount - startSpins === SPINS,
          `bet: "${bet}"; ${results} results heard for ${state._spinCount - startSpins} spins, ${questions} questions answered`);

    // The rewarded video, watched to its end; its credits collected.
    await player.press("Free credits", "Enter", /^Free credits opened\.$/);
    await audit("free credits");
    // The video loads once the popup is open: until it has, the game says so, and the player tries again.
    for (let tries = 0; ; ++tries) {
      const said = await player.press("Watch video & get 25 credits", "Enter", /^Rewarded video opened\.$|^Message:/);
      if (!/^Message:/.test(said) || tries === 5) break;
      const ok = (await player.buttons())[0];
      await player.press(ok.name, "Enter", /^Message closed\.$/);
      await sleep(2000);
    }
    await audit("the rewarded video");
    // Watched to its end, the video pays: the message and the credits are said before it is closed.
    await player.hear(/^Message:.*25 credits/, 15000);
    const collected = await player.hear(/^25 free credits collected\. Credit [\d,]+\.$/, 3000);
    await player.press("Close", "Enter", /^Rewarded video closed\.$/);
    await audit("a message");
    await player.press("Collect", "Enter", /^Message closed\.$/);
    await player.press("Close", "Enter", /^Free credits closed\.$/).catch(() => null);
    await sleep(300);
    check("a reward collected by keys and heard", !!collected, collected);

    // The recall and the odds: real tables; Close brings focus back to the button that opened each.
    await player.press("Recall", "Enter", /^Recall opened\.$/);
    const recall = (await player.tables()).find((t) => t.name === "Last spins");
    const heads = recall ? recall.rows[0].map((c) => c.text) : [];
    const spinRow = recall ? recall.rows[1].map((c) => c.text) : [];
    check("the recall reads as a table of spins with their windows",
          !!recall && heads.join("|") === "Time|Lines|Bet|Reels|Paid|Win|Credit" &&
          recall.rows[0].every((c) => c.role === "columnheader") && recall.rows.length > 10 &&
          /top: .*; middle: .*; bottom: /.test(spinRow[3] || ""),
          recall ? `${recall.rows.length} rows; ${spinRow.join(" | ")}` : "no table");
    await audit("the recall");
    await player.press("Odds", "Enter", /^Odds opened\.$/);
    const odds = await player.tables();
    check("the odds read as two tables", odds.length === 2 && odds[0].rows.length === 6 && odds[1].rows.length === 13,
          odds.map((t) => `${t.name}: ${t.rows.length} rows`).join("; "));
    await audit("the odds");
    await player.press("Close", "Enter", /^Odds closed\.$/);
    const backOnOdds = await player.focused();
    await player.press("Close", " ", /^Recall closed\.$/);
    const backOnRecall = await player.focused();
    check("closing a popup brings focus back to the button that opened it", backOnOdds === "Odds" && backOnRecall === "Recall",
          `after the odds: ${backOnOdds}; after the recall: ${backOnRecall}`);

    // The other popups of the machine, each opened and closed by keys; every close button "Close".
    const names = [];
    for (const [opener, opened] of [["Settings", /^Settings opened\.$/], ["Leaderboard", /opened\.$/]]) {
      const heard = await player.press(opener, "Enter", opened);
      names.push(...(await player.buttons()).map((b) => b.name));
      await audit(heard.replace(/ opened\.$/, "").toLowerCase());
      const close = (await player.buttons()).find((b) => /^(Close|Cancel|Later)$/.test(b.name));
      if (close) await player.press(close.name, "Enter", /closed\.$/).catch(() => null);
      await sleep(300);
      while ((await page.evaluate("Module.quorvex.state()")).popups.length > 0) {
        const more = (await player.buttons()).find((b) => /^(Close|Cancel|Later|No thanks)$/.test(b.name));
        if (!more) break;
        await player.press(more.name, "Enter", /closed\.$/).catch(() => null);
      }
    }
    const open = (await page.evaluate("Module.quorvex.state()")).popups;
    check("every popup opens and closes by keys, its close button named Close", open.length === 0 && !names.includes("X"),
          `still open: ${open.join(", ") || "none"}; buttons met: ${[...new Set(names)].join(", ")}`);
  } finally {
    await page.dispose();
  }

  // On its side: the machine and a popup, every target a finger's size.
  const side = await openPage(cdp, ON_ITS_SIDE);
  try {
    await load(side, base + "?seed=7", until);
    const player = new BlindPlayer(side);
    small.push(...(await player.smallButtons()).map((s) => `on its side, the machine: ${s}`));
    await player.press("Recall", "Enter", /^Recall opened\.$/);
    small.push(...(await player.smallButtons()).map((s) => `on its side, the recall: ${s}`));
    const f = await axeFindings(side, axe, "on its side");
    if (f) findings.push(...f);
  } finally {
    await side.dispose();
  }
  check("every button is at least 44 x 44 CSS pixels, upright and on its side", small.length === 0, small.slice(0, 8).join("; "));
  if (axe) check("axe-core finds nothing on the machine and its popups", findings.length === 0, findings.slice(0, 8).join("; "));
  else console.log("note: axe-core not found (QV_AXE_CORE): its audit was left out");
}

module.exports = {blindPlayerChecks, BlindPlayer};
