// What each win type of the evaluation is called and which pay-table entry pays it, for the PAR sheet,
// the recall and the odds page alike.
#pragma once

#include <array>

#include "game/rules/Machine.hpp"

namespace rules {

struct WinTypeInfo {
    const char* name;
    int payIndex;  // into PAY_TABLE, -1 for no win
};

inline constexpr std::array<WinTypeInfo, WIN_TYPE_COUNT> WIN_TYPES{{
    {"no win", -1},        {"three wilds", 0},       {"three sevens", 1},      {"three seven bars", 2},
    {"any sevens", 3},     {"three triple bars", 4}, {"three double bars", 6}, {"three single bars", 7},
    {"two wilds", 5},      {"three small-pay", 8},   {"any bars", 9},          {"two small-pay", 10},
    {"one small-pay", 11},
}};

// The win type that pay-table entry `payIndex` pays.
constexpr int WinTypeOfPayEntry(int payIndex) {
    for (int type = 0; type < WIN_TYPE_COUNT; ++type)
        if (WIN_TYPES[type].payIndex == payIndex) return type;
    return 0;
}

// Entry 0 (three wilds) pays its credits times the line's number; entry 5 (two wilds) pays its credits
// as they stand; every other entry is multiplied by MULTIPLE for each wild that stands in.
constexpr bool PaysTimesLineNumber(int payIndex) {
    return payIndex == 0;
}

}  // namespace rules
