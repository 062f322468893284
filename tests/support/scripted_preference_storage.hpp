// The in-memory preference store with what tests steer and count: saves made, saves that fail with a
// reason until cleared, and a load said to come from an older save.
#pragma once

#include <optional>
#include <string>
#include <utility>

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

    int saveCount() const { return _saves; }
    void FailSaves(std::optional<std::string> reason) { _failWith = std::move(reason); }
    void SetLoadedFromOlderSave(bool older) { _fromOlderSave = older; }

  private:
    int _saves = 0;
    std::optional<std::string> _failWith;
    std::optional<std::string> _fault;
    bool _fromOlderSave = false;
};
