// The in-memory preference store with what tests steer and count: saves made, saves that fail with a
// reason until cleared, a load said to come from an older save or to have read nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/preference_storage.hpp"

class ScriptedPreferenceStorage : public platform::MemoryPreferenceStorage {
  public:
    bool Save() override {
        ++_saves;
        _fault = _failWith;
        return !_fault && MemoryPreferenceStorage::Save();
    }
    std::optional<std::string> SaveFault() const override { return _fault; }
    bool LoadedFromOlderSave() const override { return _fromOlderSave; }
    bool NothingCouldBeRead() const override { return _nothingRead; }
    std::vector<std::string> DamagedCopies() const override { return _damagedCopies; }

    int saveCount() const { return _saves; }
    void FailSaves(std::optional<std::string> reason) { _failWith = std::move(reason); }
    void SetLoadedFromOlderSave(bool older) { _fromOlderSave = older; }
    void SetNothingCouldBeRead(bool nothing, std::vector<std::string> copies) {
        _nothingRead = nothing;
        _damagedCopies = std::move(copies);
    }

  private:
    int _saves = 0;
    std::optional<std::string> _failWith;
    std::optional<std::string> _fault;
    bool _fromOlderSave = false;
    bool _nothingRead = false;
    std::vector<std::string> _damagedCopies;
};
