// Reading a board: its top 50, and a player's rank with the five entries above and below. A rank is
// one more than the counted entries with a higher score (ties share a rank), counted from the bucket
// totals above the score's bucket and the entries inside it, so it costs about the same at a million
// players as at a thousand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/store/database.hpp"

namespace games {

struct RankedRow {
    std::int64_t rank = 0;
    std::string player;
    std::string name;
    std::int64_t score = 0;
};

struct BoardView {
    std::vector<RankedRow> top;
    std::optional<RankedRow> me;
    std::vector<RankedRow> around;  // best first, the player's own row among them
};

class RankQuery {
  public:
    static constexpr int TOP = 50;
    static constexpr int AROUND = 5;

    static BoardView Read(DatabaseSession& session, const std::string& period,
                          const std::optional<std::string>& player);
    // 1 + the counted entries above `score`.
    static std::int64_t RankOf(DatabaseSession& session, const std::string& period, std::int64_t score);
};

}  // namespace games
