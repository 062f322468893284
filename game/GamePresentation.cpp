// Booking and showing a spin's result: credits and stored state, the lamp show, the coin shower, the
// payline cycle with pulsing symbols, the bet-change highlight, and the game's sounds.
#include <algorithm>

#include "engine/engine.hpp"
#include "game/Coin.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/Saturating.hpp"
#include "game/SecurityPlayerPrefs.hpp"

namespace {

constexpr float LAMP_STEP = 0.15f;
// The lamp show repeats every 42 stages, 6.3 seconds at 0.15 each: 0 to 11 a running row, 12 to 23
// dark, 24 to 41 rows filling and emptying.
constexpr int LAMP_PATTERN = 42;
constexpr engine::Color LINE_REST{1, 1, 1, 0.3f};
constexpr engine::Color LINE_LIT{1, 1, 1, 1};

void SetLineColor(engine::Element* line, engine::Color color) {
    if (line && line->image()) line->image()->color = color;
}

}  // namespace

// The win joins _credit first, since the meter counts towards the new total and CountFinished ends
// the spin when it arrives. A spin already booked is only marked complete; otherwise its result is
// booked now. Either way the save follows, and then an open recall is refreshed.
void Game::UpdateResult() {
    _credit = SaturatingAdd(_credit, static_cast<std::int64_t>(_win));
    if (creditNumber_main) creditNumber_main->SetNumberWithAnimation(_credit, [this] { CountFinished(); });
    if (winNumber) winNumber->SetNumberWithAnimation(_win, nullptr);

    if (_bookedSpin)
        MarkSpinComplete();
    else
        BookResultAtEnd();
    SecurityPlayerPrefs::Save();
    FillRecallRows();
    ReportWin(_ledger.wins);
}

void Game::ShowCreditAtOnce() {
    if (!creditNumber_main) return;
    // A reward collected while a win is still counting into the meter cuts that count short; the
    // spin it belongs to ends here, or the machine would wait for ever for a count that never ends.
    const bool winCounting = isSpinning && creditNumber_main->current() < creditNumber_main->target();
    // winCounting has to be read before this call, which puts the meter at its final value and
    // would hide that a count was running.
    creditNumber_main->SetNumber(_credit);
    if (winCounting) CountFinished();
}

void Game::CountFinished() {
    // RunPaylineEffect watches this flag and finishes its cycle once it is down.
    isSpinning = false;
    _recoveredCounting = false;
    // A still win stays lit until the next spin.
    if (!isReducedMotion)
        for (auto& reel : reels)
            if (reel) reel->StopEffect(0);
    ShowReviewAlert(!isReview && engine().random.Range(0, 99) <= 2 && _spinCount > 50);
}

// Each stage darkens all lamps, lights its own, waits, then starts the next stage as a new
// routine. The running flag is tested after the darkening, so a stopped show leaves no lamp lit.
engine::Routine Game::ShowLightEffect(int stage) {
    for (auto* lamp : lightImages)
        if (lamp && lamp->image()) lamp->image()->enabled = false;
    if (!isRunningEffect) co_return;
    auto light = [this](int index) {
        if (lightImages[index] && lightImages[index]->image()) lightImages[index]->image()->enabled = true;
    };
    const int s = stage % LAMP_PATTERN;
    if (s < 12) {
        // Lamps are numbered column * 3 + row. Stage 0 lights row 2 (lamps 2, 5, 8, 11), stage 1
        // row 1 and stage 2 row 0, then the run repeats.
        const int row = 2 - stage % 3;
        for (int column = 0; column < 4; ++column) light(column * 3 + row);
    } else if (s >= 24) {
        const int k = stage % 6;
        // As k goes from 0 to 5 the number of lit rows is 0, 1, 2, 3, 2, 1, filling from row 0.
        const int rows = std::min(k, 6 - k);
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < rows; ++row) light(column * 3 + row);
    }
    co_await engine::WaitSeconds{LAMP_STEP};
    StartRoutine(ShowLightEffect(stage + 1));
}

// Shows the whole win at once and starts no routine, so it stays until ClearWinStill takes it
// down.
void Game::ShowWinStill() {
    for (auto* lamp : lightImages)
        if (lamp && lamp->image()) lamp->image()->enabled = true;
    for (int line = 0; line < _payline; ++line) {
        const auto& markers = _winPosition[line];
        if (markers[0] <= 0 && markers[1] <= 0 && markers[2] <= 0) continue;
        SetLineColor(paylineImages[line], LINE_LIT);
        if (paylineImages[line]) paylineImages[line]->SetAsLastSibling();
        // A marker above zero means that reel's symbol is part of the win. PAYLINE counts rows
        // from 1 and the reel from 0, hence the minus one.
        for (int r = 0; r < REEL_COUNT; ++r)
            if (markers[r] > 0 && reels[r]) reels[r]->ShowLit(PAYLINE[line][r] - 1);
    }
}

void Game::ClearWinStill() {
    for (auto* lamp : lightImages)
        if (lamp && lamp->image()) lamp->image()->enabled = false;
    for (auto* line : paylineImages) SetLineColor(line, LINE_REST);
    for (auto& reel : reels)
        if (reel) reel->StopEffects();
}

// Each call drops one coin and starts the next 0.05 seconds later, about 20 a second, until
// isRunningEffect falls. Reduced motion drops none.
engine::Routine Game::ShowCoins(engine::Element* view, int total, int stage) {
    if (!isRunningEffect || isReducedMotion) co_return;
    auto& coin = engine().CreateElement("Coin").AddComponent<Coin>();
    coin.Drop(view, WIN_SIZE.y * 0.5f, WIN_SIZE.x);
    co_await engine::WaitSeconds{0.05f};
    StartRoutine(ShowCoins(view, total, stage + 1));
}

engine::Routine Game::RunPaylineEffect(int line) {
    if (!isRunningEffect) co_return;
    // The cycle needs a winning line among the active ones; after a change of lines there may be
    // none, and the cycle would spin without ever waiting.
    bool anyWinning = false;
    // All active lines are searched, not just this one, because a losing line passes straight on
    // to the next without waiting.
    for (int i = 0; i < _payline; ++i)
        for (int marker : _winPosition[i]) anyWinning |= marker > 0;
    if (!anyWinning) {
        isRunningEffect = false;
        co_return;
    }

    const auto& markers = _winPosition[line];
    const bool won = markers[0] > 0 || markers[1] > 0 || markers[2] > 0;
    if (won) {
        engine::Element* overlay = paylineImages[line];
        SetLineColor(overlay, LINE_LIT);
        if (overlay) overlay->SetAsLastSibling();
        for (int r = 0; r < REEL_COUNT; ++r)
            if (markers[r] > 0 && reels[r]) reels[r]->RunEffect(PAYLINE[line][r] - 1);
        co_await engine::WaitSeconds{0.5f};
        SetLineColor(overlay, LINE_REST);
    }
    StartRoutine(RunPaylineEffect((line + 1) % _payline));
    // The flag is lowered only at the last active line, so a round is not cut off midway when the
    // credit count ends.
    if (!isSpinning && line == _payline - 1) isRunningEffect = false;
}

engine::Routine Game::HighlightPayline(int lines, float delay) {
    for (int i = 0; i < PAYLINES; ++i) {
        engine::Element* overlay = paylineImages[i];
        if (i < lines) {
            SetLineColor(overlay, LINE_LIT);
            if (overlay) overlay->SetAsLastSibling();
        } else {
            SetLineColor(overlay, LINE_REST);
        }
    }
    co_await engine::WaitSeconds{delay};
    // Only the lines lit above are dimmed again; the others were already at rest.
    for (int i = 0; i < lines; ++i) SetLineColor(paylineImages[i], LINE_REST);
}

void Game::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float delay, float volumn) {
    if (!isSound || !audioSource) return;
    if (delay > 0) {
        // A delayed sound takes over the source's own clip and volume, while PlayOneShot leaves
        // them alone and can overlap other sounds.
        audioSource->clip = clip;
        audioSource->volume = volumn;
        audioSource->PlayDelayed(delay);
    } else {
        audioSource->PlayOneShot(clip, volumn);
    }
}

engine::Routine Game::PlayCreditSound() {
    co_await engine::NextFrame{};
    // The sound setting is read after the one-frame wait, so switching sound off in between
    // silences this too.
    if (isSound && audioSource) audioSource->PlayOneShot(creditSound, 0.5f);
}
