/*
 * Compares the store's state with what the player was last told and opens an alert only on a
 * difference, so running every frame does not repeat a notice.
 */
#include "game/SaveNotice.hpp"

#include "game/Game.hpp"
#include "platform/preference_storage.hpp"
#include "platform/services.hpp"

void SaveNotice::Update() {
    const platform::PreferenceStorage* storage = _game.services().preferences;
    // Without a view nothing is marked as told, so a due notice waits for one.
    if (!storage || !_game.gameView) return;
    if (!_olderSaveTold) {
        _olderSaveTold = true;
        if (storage->LoadedFromOlderSave())
            _game.ShowAlert(_game.gameView, "OLDER SAVE",
                            "The last save was damaged, so the game goes on from the one before it.", "OK",
                            nullptr);
    }
    const bool failing = storage->SaveFault().has_value();
    // _failing starts false, so a store that works from the start raises no alert.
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
