// Tells the player on the machine's screen whether what they play is kept: once when the progress came
// from an older save because the newest was damaged, once when saving stops working (found by the
// start's write check or by a save mid-run), and once when a save works again. The store retries at
// every save point; this only says how it stands.
#pragma once

class Game;

class SaveNotice {
  public:
    explicit SaveNotice(Game& game) : _game(game) {}
    // Called every frame: looks at the store and opens a notice when what it says has changed.
    void Update();

  private:
    Game& _game;
    bool _olderSaveTold = false;
    bool _failing = false;
};
