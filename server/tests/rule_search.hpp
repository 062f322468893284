// Stops picked from every stop the machine can reach, for tests that need a particular outcome.
#pragma once

#include <optional>

#include "game/rules/Machine.hpp"

namespace games::testing {

// Reachable stops whose evaluation on `lines` lines satisfies `wanted(win, winTypes)`.
template <class Wanted>
std::optional<rules::Stops> FindStops(int lines, Wanted wanted) {
    for (int a = 0; a < rules::STRIP_LENGTH; ++a)
        for (int b = 0; b < rules::STRIP_LENGTH; ++b)
            for (int c = 0; c < rules::STRIP_LENGTH; ++c) {
                const rules::Stops stops{a, b, c};
                if (!rules::CanStopAt(stops)) continue;
                std::array<int, rules::PAYLINES> types{}, payouts{};
                std::array<rules::Markers, rules::PAYLINES> markers{};
                const int win =
                    rules::EvaluateLines(rules::WindowAt(stops), lines, 1, types, payouts, markers);
                if (wanted(win, types)) return stops;
            }
    return std::nullopt;
}

}  // namespace games::testing
