// Records kept in the game's protected store, written with its next save: what the games service must
// keep together with the player's progress (its outbox of booked play), so that a save holds both or
// neither. The game's own store provides it; tests use the one in memory.
#pragma once

#include <map>
#include <string>

namespace platform {

class ProtectedRecords {
  public:
    virtual ~ProtectedRecords() = default;
    // Empty when there is none (or it does not read).
    virtual std::string Get(const std::string& key) const = 0;
    virtual void Set(const std::string& key, const std::string& value) = 0;
};

class MemoryProtectedRecords : public ProtectedRecords {
  public:
    std::string Get(const std::string& key) const override {
        auto it = _records.find(key);
        return it == _records.end() ? std::string() : it->second;
    }
    void Set(const std::string& key, const std::string& value) override { _records[key] = value; }

  private:
    std::map<std::string, std::string> _records;
};

}  // namespace platform
