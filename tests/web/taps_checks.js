// A tap on SPIN right after a reload's first frame spins, reload after reload. Each reload comes, once
// the spin tapped before it is stored, while that spin still turns (seed 13 makes that first spin a win), so every start finishes
// an interrupted win and counts it in: the early tap must not be lost to that count. Runs after the
// site's server has stopped, so the pages start from the service worker, as offline.
"use strict";

const RELOADS = 5;
const SPIN = {x: 240, y: -400};

module.exports = async function tapChecks(ctx) {
  const game = new ctx.GamePage(await ctx.Page.open(ctx.cdp));
  await game.setUp();
  await game.load(ctx.base + `?seed=13&cross-url=${encodeURIComponent("https://127.0.0.1:9/cross/?title=morvane.qv")}`);
  let spun = 0, finishing = 0;
  for (let i = 0; i < RELOADS; ++i) {
    await game.load(null, true);
    const before = await game.state();
    if (before.isSpinning) ++finishing;
    await game.touch(SPIN);
    const started = await ctx.until("spin starts", 3000,
                                    async () => (await game.state())._spinCount > before._spinCount).catch(() => false);
    if (started) ++spun;
    // The spin is booked in the page's memory at once and reaches IndexedDB a moment later: the
    // reload comes once it is stored, while the spin still turns.
    await ctx.until("spin stored", 5000, async () => !(await game.page.evaluate(
      "!!Module.qvDataFolderCopying && Module.qvDataFolderCopying()"))).catch(() => false);
  }
  const last = await ctx.until("spin ends", 20000, async () => {
    const s = await game.state();
    return !s.isSpinning ? s : null;
  });
  const books = last.ledger.start - last.ledger.bets + last.ledger.wins + last.ledger.rewards;
  ctx.check("a tap right after a reload's first frame spins", spun === RELOADS && finishing > 0 && books === last._credit,
            `${spun} of ${RELOADS} reloads spun, ${finishing} of them while an interrupted win was counting in; ` +
            `credits ${last._credit}, books ${books}`);
  await game.page.close();
};
