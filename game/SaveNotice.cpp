/*
 * Compares the state of the preference store with what was last told and opens an alert on a
 * difference. The first Update that finds both a store and a game view also tells what the start
 * found; before that nothing is marked as told, so the notice waits.
 */
#include "game/SaveNotice.hpp"

#include "game/Game.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"

void SaveNotice::Update() {
    const platform::PreferenceStorage* storage = _game.services().preferences;
    if (!storage || !_game.gameView) return;
    if (!_olderSaveTold) {
        _olderSaveTold = true;
        TellWhatTheStartFound(*storage);
    }
    const bool failing = storage->SaveFault().has_value();
    // _failing starts false, so a store that works from the beginning opens no notice, while a
    // fault that persists is told once.
    if (failing == _failing) return;
    _failing = failing;
    if (failing)
        _game.ShowAlert(_game.gameView, "PROGRESS NOT KEPT",
                        "The game cannot save right now. You can play on; it tries again at every spin.", "OK",
                        nullptr);
    else
        _game.ShowAlert(_game.gameView, "PROGRESS KEPT", "Saving works again: your progress is kept.", "OK",
                        nullptr);
}

void SaveNotice::TellWhatTheStartFound(const platform::PreferenceStorage& storage) {
    const std::vector<std::string> copies = storage.DamagedCopies();
    const std::string kept = copies.empty() ? "" : " The damaged save is kept as " + copies.front() + ".";
    // Tested first: if both conditions hold, only the fresh start is told.
    if (storage.NothingCouldBeRead())
        _game.ShowAlert(_game.gameView, "PROGRESS NOT READ",
                        "Your progress could not be read, so the game starts afresh." + kept, "OK", nullptr);
    else if (storage.LoadedFromOlderSave())
        _game.ShowAlert(_game.gameView, "OLDER SAVE",
                        "The last save was damaged, so the game goes on from the older progress that could "
                        "still be read." +
                            kept,
                        "OK", nullptr);
}
