// The outcome of a spin is fixed when the player presses spin, and so is its booking: the pending
// record, the keys as they will stand when the reels have stopped, the recall and the ledger reach the
// store in one save before the reels move. Killed, crashed or quit while they turn, the game comes
// back to that spin and presents it; the player neither gets the bet back nor loses the win. Every
// value written is the end state, never an increment of what is stored, so booking a spin again after
// a second crash changes nothing.
#include "engine/log.hpp"
#include "game/Game.hpp"
#include "game/Saturating.hpp"
#include "game/SecurityPlayerPrefs.hpp"
#include "game/SpinHistory.hpp"
#include "platform/games_service.hpp"

namespace {

std::string ReelText(const std::array<int, rules::REEL_COUNT>& stops) {
    return std::to_string(stops[0]) + "|" + std::to_string(stops[1]) + "|" + std::to_string(stops[2]);
}

}  // namespace

std::int64_t Game::BookedCredit() const {
    return _bookedSpin ? SaturatingAdd(_credit, static_cast<std::int64_t>(_win)) : _credit;
}

void Game::BookSpinAtStart() {
    SpinRecord record;
    record.number = _spinCount;
    record.timeTicks = UtcNow().Ticks();
    record.lines = _payline;
    record.bet = _bet;
    record.stops = _reelIndex;
    record.win = _win;
    record.creditBefore = SaturatingAdd(_credit, record.Cost());
    record.creditAfter = SaturatingAdd(_credit, static_cast<std::int64_t>(_win));
    _bookedSpin = record;
    _ledger.AddBet(record.Cost());
    _ledger.AddWin(_win);

    SecurityPlayerPrefs::SetString(PENDING_SPIN_KEY, record.Format());
    SecurityPlayerPrefs::SetLong("Credit", BookedCredit());
    SecurityPlayerPrefs::SetLong("WinAll", _ledger.wins);
    SecurityPlayerPrefs::SetInt("Bet", _bet);
    SecurityPlayerPrefs::SetInt("PlayCount", _spinCount);
    SecurityPlayerPrefs::SetString("Reel", ReelText(_reelIndex));
    SpinHistory history = SpinHistory::Load();
    history.Add(record);
    history.Store();
    _ledger.Store();
    platform::PlayEvent event;
    event.kind = platform::PlayEvent::Kind::Spin;
    event.number = record.number;
    event.lines = record.lines;
    event.bet = record.bet;
    event.stops = record.stops;
    event.win = record.win;
    event.creditAfter = record.creditAfter;
    event.timeMs = UnixMillisecondsNow();
    RecordPlay(event);
    SecurityPlayerPrefs::Save();
}

void Game::MarkSpinComplete() {
    SpinRecord record = *_bookedSpin;
    _bookedSpin.reset();
    record.complete = true;
    SecurityPlayerPrefs::SetLong("Credit", _credit);
    SecurityPlayerPrefs::SetString(PENDING_SPIN_KEY, record.Format());
    SpinHistory history = SpinHistory::Load();
    history.MarkComplete(record);
    history.Store();
}

void Game::BookResultAtEnd() {
    _ledger.wins = SaturatingAdd(ReadLong("WinAll", 0), static_cast<std::int64_t>(_win));
    SecurityPlayerPrefs::SetLong("Credit", _credit);
    SecurityPlayerPrefs::SetLong("WinAll", _ledger.wins);
    SecurityPlayerPrefs::SetInt("Bet", _bet);
    SecurityPlayerPrefs::SetInt("PlayCount", SaturatingAdd(SecurityPlayerPrefs::GetInt("PlayCount", 0), 1));
    SecurityPlayerPrefs::SetString("Reel", ReelText(_reelIndex));
}

void Game::BookReward(int credits, const char* source) {
    _credit = SaturatingAdd(_credit, static_cast<std::int64_t>(credits));
    _ledger.AddReward(credits);
    // A reward collected while a booked spin turns keep that spin's win in the stored credit.
    SecurityPlayerPrefs::SetLong("Credit", BookedCredit());
    _ledger.Store();
    platform::PlayEvent event;
    event.kind = platform::PlayEvent::Kind::Reward;
    event.number = _spinCount;
    event.rewardSource = source;
    event.amount = credits;
    event.creditAfter = BookedCredit();
    event.timeMs = UnixMillisecondsNow();
    RecordPlay(event);
    // Kept at once, with whatever the reward changed beside it (the next reward's time): a kill before
    // the next spin must neither lose it nor let it be collected again.
    SecurityPlayerPrefs::Save();
}

void Game::LoadPendingSpin() {
    const std::string text = SecurityPlayerPrefs::GetString(PENDING_SPIN_KEY, "");
    if (text.empty()) return;
    const auto record = SpinRecord::Parse(text);
    if (!record || !record->IsConsistent()) {
        engine::LogWarning("The pending spin record is damaged; it is not replayed");
        return;
    }
    if (record->complete) return;
    _payline = record->lines;
    _bet = record->bet;
    _reelIndex = record->stops;
    for (int r = 0; r < REEL_COUNT; ++r) _reelItem[r] = rules::ColumnAt(REEL[r], _reelIndex[r]);
    _win = 0;
    GetWin();
    _bookedSpin = record;
    // The stored credit holds the win already; the meter starts without it and counts it in.
    _credit = SaturatingSub(_credit, static_cast<std::int64_t>(_win));
}

void Game::FinishRecoveredSpin() {
    if (!_bookedSpin) return;
    engine::Log("Completing spin " + std::to_string(_bookedSpin->number) + " that was under way");
    isSpinning = true;
    StopSpin();
    _recoveredCounting = isSpinning;
}
