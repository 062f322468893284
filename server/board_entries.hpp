// A player's entries on the boards and the bucket totals that ranks are counted from. An entry counts
// (sits in a bucket) only while its account is consistent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "server/store/database.hpp"

namespace games {

class BoardEntries {
  public:
    explicit BoardEntries(DatabaseSession& session) : _session(session) {}

    // Adds verified winnings to the player's entry of a period.
    void AddWinnings(const std::string& player, const std::string& period, std::int64_t amount, bool counted);
    // Takes every entry of the player out of the counting, or puts them back.
    void SetCounted(const std::string& player, bool counted);
    // Writes the bucket totals the calls above changed, in one order for every writer, so that two
    // transactions never wait for each other's rows the other way round.
    void Flush();

  private:
    void Move(const std::string& period, std::int64_t from, std::int64_t to);

    DatabaseSession& _session;
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> _bucketChanges;
};

}  // namespace games
