// The games service's records in the game's protected store: sealed and encrypted like every other
// key, and written by the game's next save together with what it books.
#pragma once

#include "game/SecurityPlayerPrefs.hpp"
#include "platform/protected_records.hpp"

class ProtectedStoreRecords : public platform::ProtectedRecords {
  public:
    std::string Get(const std::string& key) const override { return SecurityPlayerPrefs::GetString(key, ""); }
    void Set(const std::string& key, const std::string& value) override { SecurityPlayerPrefs::SetString(key, value); }
};
