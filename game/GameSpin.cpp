// One spin, from the press of the spin button to the last reel standing still, and the bet buttons.
#include "engine/engine.hpp"
#include "game/Game.hpp"
#include "game/Number.hpp"
#include "game/Reel.hpp"
#include "game/Saturating.hpp"
#include "game/SecurityPlayerPrefs.hpp"

namespace {
constexpr float ITEM_TIME = rules::ITEM_TIME;
}

void Game::GetWin() {
    const rules::Window window{_reelItem[0], _reelItem[1], _reelItem[2]};
    _win += rules::EvaluateLines(window, _payline, _bet, _winType, _winPayline, _winPosition);
}

void Game::StartSpin() {
    // A spin that a reload or a crash cut short is presented at the next start, its win counting in.
    // The player never saw it start and taps SPIN as soon as the machine shows: that tap takes the
    // win at once and spins, where it would otherwise be lost to a count the player did not ask for.
    if (isSpinning && _recoveredCounting) {
        ShowCreditAtOnce();
        // The spin's end may have opened a dialog (the review prompt): the tap is answered by it, and
        // the reels must not start beneath it.
        if (IsDialogOpen()) return;
    }
    if (isSpinning) return;
    if (_credit < static_cast<std::int64_t>(_bet) * _payline) {
        OnFreeCredits();
        return;
    }
    PlaySound(buttonSound, 0, 1);
    isSpinning = true;
    isRunningEffect = false;
    if (isReducedMotion) ClearWinStill();
    _credit -= static_cast<std::int64_t>(_bet) * _payline;
    _win = 0;
    _spinCount = SaturatingAdd(_spinCount, 1);
    if (creditNumber_main) creditNumber_main->SetNumber(_credit);
    if (winNumber) winNumber->SetNumber(0);

    const rules::Stops stops = rules::SelectStops(engine().random);
    for (int r = 0; r < REEL_COUNT; ++r) {
        _reelIndex[r] = stops[r];
        _reelItem[r] = rules::ColumnAt(REEL[r], stops[r]);
    }
    GetWin();
    BookSpinAtStart();
    SpinReels();
}

void Game::SpinReels() {
    auto& random = engine().random;
    if (isSound && reelSource && !reelSound.empty()) {
        const int pick = random.Range(0, 3);
        reelSource->clip = reelSound[static_cast<size_t>(pick) % reelSound.size()];
        reelSource->Play();
    }
    for (int r = 0; r < REEL_COUNT; ++r) {
        if (reels[r]) reels[r]->SpinReel(r * rules::REEL_START_STAGGER);
        _reelStatus[r] = 1;
    }
    const int d = random.Range(rules::FIRST_STOP_ROWS_MIN, rules::FIRST_STOP_ROWS_MAX);
    if (reels[0]) reels[0]->StopReel(d * ITEM_TIME, _reelIndex[0]);
}

void Game::OnReelBroke(int gap, int tag) {
    if (tag > 1) return;
    auto& random = engine().random;
    int d = random.Range(rules::NEXT_STOP_ROWS_MIN, rules::NEXT_STOP_ROWS_MAX);
    const bool wildOnFirst = _reelItem[0][PAYLINE[_payline - 1][0]] == rules::WILD;
    const bool wildOnSecond = _reelItem[1][PAYLINE[4][1]] == rules::WILD;
    if (tag == 1 && d == 2 && wildOnFirst && wildOnSecond) d = random.Range(20, 29) + 2;
    if (reels[tag + 1]) reels[tag + 1]->StopReel((gap + d) * ITEM_TIME, _reelIndex[tag + 1]);
}

void Game::OnReelStopped(int tag) {
    PlaySound(stopSound, 0, 1);
    _reelStatus[tag] = 0;
    for (int status : _reelStatus)
        if (status == 1) return;
    if (isSound && reelSource) reelSource->Stop();
    StopSpin();
}

void Game::StopSpin() {
    if (_win > 0 && isReducedMotion) {
        PlaySound(winSound, 0, 1);
        UpdateResult();
        ShowWinStill();
    } else if (_win > 0) {
        PlaySound(winSound, 0, 1);
        isRunningEffect = true;
        StartRoutine(ShowLightEffect(0));
        StartRoutine(ShowCoins(gameView, 50 + std::min(_win / 5, 50), 0));
        StartRoutine(RunPaylineEffect(0));
        UpdateResult();
    } else {
        isSpinning = false;
        UpdateResult();
    }
}

void Game::OnBetOne() {
    if (isSpinning) return;
    isRunningEffect = false;
    PlaySound(buttonSound, 0, 1);
    _bet = 1;
    _payline = (_payline % PAYLINES) + 1;
    if (betNumber) betNumber->text = std::to_string(_payline);
    SecurityPlayerPrefs::SetInt("Payline", _payline);
    StartRoutine(HighlightPayline(_payline, 0.7f));
}

void Game::OnBetMax() {
    if (isSpinning) return;
    PlaySound(buttonSound, 0, 1);
    _payline = PAYLINES;
    _bet = 1;
    if (betNumber) betNumber->text = std::to_string(PAYLINES);
    SecurityPlayerPrefs::SetInt("Payline", PAYLINES);
    StartRoutine(HighlightPayline(PAYLINES, 0.5f));
    StartSpin();
}
