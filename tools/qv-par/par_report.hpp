// The PAR sheet as text for people and as JSON for programs.
#pragma once

#include <ostream>

#include "par_simulation.hpp"

namespace par {

// `simulation` may be null: the exact figures alone.
void WriteText(std::ostream& out, const ParSheet& sheet, const Simulation* simulation);
void WriteJson(std::ostream& out, const ParSheet& sheet, const Simulation* simulation);

}  // namespace par
