// A reason the program cannot start (no resources, no display, nowhere to keep progress); main prints it
// and exits non-zero instead of running a game that cannot work.
#pragma once

#include <stdexcept>
#include <string>

class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Another game plays on the data folder: a start of its own, with an exit status of its own, since a
// second start is no fault of the game's.
class DataFolderInUse : public StartupError {
  public:
    // `broughtForward`: the running game's window was asked to come forward, which says it all.
    DataFolderInUse(const std::string& what, bool broughtForward)
        : StartupError(what), broughtForward(broughtForward) {}
    static constexpr int EXIT_STATUS = 3;
    bool broughtForward;
};
