// Tells the player on the machine's screen whether what they play is kept: once when the progress came
// from an older save or from what could still be read of a damaged one (also when a spin under way
// was completed from it), once when nothing could be read at all, with where the damaged file went;
// once when saving stops working (found by the start's write check or by a save mid-run), and once
// when a save works again. The store retries at every save point; this only says how it stands.
#pragma once

#include <string>
#include <vector>

class Game;
namespace platform {
class PreferenceStorage;
}

class SaveNotice {
  public:
    explicit SaveNotice(Game& game) : _game(game) {}
    // Called every frame: looks at the store and opens a notice when what it says has changed.
    void Update();

  private:
    void TellWhatTheStartFound(const platform::PreferenceStorage& storage);

    Game& _game;
    bool _olderSaveTold = false;
    bool _failing = false;
};
