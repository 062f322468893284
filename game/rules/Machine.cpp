#include "game/rules/Machine.hpp"
