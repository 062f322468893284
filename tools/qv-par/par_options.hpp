// The command line of qv-par.
#pragma once

#include <string>

#include "par_simulation.hpp"

namespace par {

struct Options {
    bool help = false;
    bool version = false;
    bool json = false;
    bool simulate = false;
    SimulationOptions simulation;
};

// Fills `options` from the arguments after the program name; on a fault returns false with `error` set.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);

std::string Usage();

}  // namespace par
