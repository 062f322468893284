// The recall of the last spins, newest first, kept in the protected store under "SpinHistory".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/SpinRecord.hpp"

class SpinHistory {
  public:
    static constexpr std::size_t CAPACITY = 10;

    // Records that do not read back whole are left out; a missing history is empty. The one spin that
    // can be under way is the pending-spin record's, while it is not complete.
    static SpinHistory Load();
    void Store() const;

    // Puts the record first and lets the oldest go beyond the capacity.
    void Add(const SpinRecord& record);
    const std::vector<SpinRecord>& records() const { return _records; }
    // The spin's reels have stopped: its record reads complete from now on.
    void MarkComplete(const SpinRecord& record);
    // Every record is complete except the spin `pending` names, if it is still under way: builds before
    // this one never marked their history records complete.
    void SettleWith(const std::optional<SpinRecord>& pending);

    // The records joined by ";", and back.
    std::string Format() const;
    static SpinHistory Parse(std::string_view text);

    // One block a spin for a terminal: the window row by row, the paying lines, the win and the credit.
    std::string Describe() const;
    // The same as a JSON array, newest first, for tools.
    std::string DescribeJson() const;

  private:
    std::vector<SpinRecord> _records;
};
