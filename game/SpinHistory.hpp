// The recall of the last spins, newest first, kept in the protected store under "SpinHistory".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/SpinRecord.hpp"

class SpinHistory {
  public:
    static constexpr std::size_t CAPACITY = 10;

    // Records that do not read back whole are left out; a missing history is empty.
    static SpinHistory Load();
    void Store() const;

    // Puts the record first and lets the oldest go beyond the capacity.
    void Add(const SpinRecord& record);
    const std::vector<SpinRecord>& records() const { return _records; }

    // The records joined by ";", and back.
    std::string Format() const;
    static SpinHistory Parse(std::string_view text);

    // One line a spin, for the command line.
    std::string Describe() const;

  private:
    std::vector<SpinRecord> _records;
};
