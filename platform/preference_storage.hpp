// The platform's key-value preference storage of text values: what a phone's preference API gives.
// The protected store (SecurityPlayerPrefs) lies on top of it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;
    virtual std::optional<std::string> GetString(const std::string& key) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes what was set durable. Returns false (and keeps the old file) when writing fails.
    virtual bool Save() = 0;

    // Why progress is not being kept: the last save, or the start's write check, failed. Nothing once a
    // save has kept it again.
    virtual std::optional<std::string> SaveFault() const { return std::nullopt; }
    // Whether the newest save was damaged, so that what was loaded came from an older one (or from
    // the records of a damaged one that could still be read).
    virtual bool LoadedFromOlderSave() const { return false; }
    // Whether there was saved progress and not one record of it could be read.
    virtual bool NothingCouldBeRead() const { return false; }
    // Where the damaged files found at start were kept.
    virtual std::vector<std::string> DamagedCopies() const { return {}; }
    // When the newest save did not verify: the records of the save that was not loaded (the older
    // one, or what survived of the newest), for what they prove about the progress that was loaded.
    virtual const std::map<std::string, std::string>* OtherGeneration() const { return nullptr; }

    // The newest save as its bytes, when it is whole: what the games service keeps of the player's
    // progress for another device. Nothing where the storage keeps no file.
    virtual std::optional<std::string> NewestGeneration() const { return std::nullopt; }
    // Replaces every entry with those of a save's bytes (another device's newest generation) and saves;
    // false, with nothing changed, when the bytes are not a whole save or saving fails.
    virtual bool TakeGeneration(const std::string& bytes) {
        (void)bytes;
        return false;
    }
};

// Kept in memory only: the protected store's stand-in before a home binds its own, and the base of the
// tests' stores.
class MemoryPreferenceStorage : public PreferenceStorage {
public:
    std::optional<std::string> GetString(const std::string& key) const override;
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    bool Save() override;

    const std::map<std::string, std::string>& entries() const { return _entries; }

private:
    std::map<std::string, std::string> _entries;
};

}  // namespace platform
