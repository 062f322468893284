// A reason the program cannot start (no resources, no display, nowhere to keep progress); main prints it
// and exits non-zero instead of running a game that cannot work.
#pragma once

#include <stdexcept>

class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
